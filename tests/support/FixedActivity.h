#pragma once
// Activity coefficients fixed by a test instead of computed from hours: a
// questionnaire's activity part for report tests that need exact
// coefficients.
#include "ISNAnkety.h"

namespace testsupport {

class FixedActivity : public ISNPhisicActivity {
public:
    float work = 0.0f;
    float weekend = 0.0f;

    void setWork(const float[6]) override {}
    void setOther(const float[6]) override {}
    void setWeekend(const float[6]) override {}
    void getWork(float values[6]) override { clear(values); }
    void getOther(float values[6]) override { clear(values); }
    void getWeekend(float values[6]) override { clear(values); }
    void CalcCoefficients(float coefficients[2]) override
    {
        coefficients[0] = work;
        coefficients[1] = weekend;
    }
    bool isWorkSet() override { return true; }
    bool isOtherSet() override { return true; }
    bool isWeekendSet() override { return true; }
    void Clear() override {}
    void ClearWork() override {}
    void ClearOther() override {}
    void ClearWeekend() override {}

private:
    static void clear(float values[6])
    {
        for (int i = 0; i < 6; ++i)
            values[i] = 0.0f;
    }
};

} // namespace testsupport
