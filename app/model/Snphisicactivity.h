#pragma once
// The physical-activity part of a questionnaire: hours at each level of
// effort on a working day and on a day off, and the two activity
// coefficients derived from them.
#include "ISNAnkety.h"

class TSNPhisicActivity : public ISNPhisicActivity {
public:
    TSNPhisicActivity();
    ~TSNPhisicActivity() = default;
    TSNPhisicActivity(const TSNPhisicActivity&) = delete;
    TSNPhisicActivity& operator=(const TSNPhisicActivity&) = delete;

    void setWork(const float values[6]) override;
    void setOther(const float values[6]) override;
    void setWeekend(const float values[6]) override;
    void getWork(float values[6]) override;
    void getOther(float values[6]) override;
    void getWeekend(float values[6]) override;
    void CalcCoefficients(float coefficients[2]) override;
    bool isWorkSet() override;
    bool isOtherSet() override;
    bool isWeekendSet() override;
    void Clear() override;
    void ClearWork() override;
    void ClearOther() override;
    void ClearWeekend() override;

private:
    bool m_bWorkSet = false;
    bool m_bOtherSet = false;
    bool m_bWeekendSet = false;
    float m_Work[6] = {};
    float m_Other[6] = {};
    float m_Weekend[6] = {};
};
