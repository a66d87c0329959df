/*
 * Program entry: passes the command line to runVelmar and returns its exit code.
 */
#include "Application.h"

int main(int argc, char** argv)
{
    return runVelmar(argc, argv);
}
