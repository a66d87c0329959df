/*
 * Computes the body-mass index once, at construction; getImt returns it.
 */
#include "Snimtevaluate.h"

#include <cmath>

TSNImtEvaluate::TSNImtEvaluate(int height, float weight)
{
    if (height < 1) {
        m_fImt = 0.0f;
        return;
    }
    // 170 cm gives 1.7 squared, 2.89; 70 kg gives about 24.22.
    double metres = static_cast<double>(height * 0.01L);
    double square = std::pow(metres, 2.0);
    m_fImt = static_cast<float>(static_cast<long double>(weight) / square);
}

float TSNImtEvaluate::getImt()
{
    return m_fImt;
}
