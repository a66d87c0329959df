#pragma once
// The program's entry point, kept out of main() so tests can reach it.
int runVelmar(int argc, char** argv);
