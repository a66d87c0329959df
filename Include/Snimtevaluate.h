#pragma once
// Body-mass index from height (cm) and weight (kg): weight / height in m
// squared, as a float; 0 for a height under 1 cm.
class TSNImtEvaluate {
public:
    TSNImtEvaluate(int height, float weight);
    float getImt();

private:
    float m_fImt = 0.0f;
};
