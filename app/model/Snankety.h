#pragma once
// One questionnaire in memory: record identifier, personal data,
// anthropometry, physical activity and the answers for the 72 foods.
// Reached by the plug-ins only through the interfaces of ISNAnkety.h.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Definitions.h"
#include "ISNAnkety.h"
#include "Snphisicactivity.h"

class TSNPersonalData : public ISNPersonalData {
public:
    TSNPersonalData();
    ~TSNPersonalData() = default;
    TSNPersonalData(const TSNPersonalData&) = delete;
    TSNPersonalData& operator=(const TSNPersonalData&) = delete;

    int32_t setNum(std::string text) override;
    int32_t getNum() override;
    int32_t setFIO(std::string text) override;
    std::string getFIO() override;
    int32_t setBirthDate(std::string text) override;
    double getBirthDate() override;
    int32_t setSex(std::string text) override;
    std::string getSex() override;
    int32_t setDateOpr(std::string text) override;
    double getDateOpr() override;
    int32_t setTimeOpr(std::string text) override;
    std::string getTimeOpr() override;
    void Clear() override;
    std::string getGD() override;
    int32_t setGD(std::string text) override;

    // As setBirthDate and setDateOpr given plat::fullDateToStr(value),
    // without making the text (the store's list and Load).
    int32_t setBirthDateValue(double value);
    int32_t setDateOprValue(double value);
    // As setNum given the number's shortest decimal text, without making
    // the text when it is a whole number within range (the store's list).
    int32_t setNumValue(double value);

private:
    int32_t m_nNum = 0;
    std::string m_strFIO;
    double m_dtBirthDate = 0;
    std::string m_strSex;
    double m_dtDateOpr = 0;
    std::string m_strTimeOpr;
    std::string m_strGD;
};

class TSNAntropometry : public ISNAntropometry {
public:
    // Bounds the setters report on (inclusive); values outside are kept.
    static constexpr int32_t MinHeight = 140;
    static constexpr int32_t MaxHeight = 200;
    static constexpr float MinWeight = 50.0f;
    static constexpr float MaxWeight = 180.0f;

    TSNAntropometry();
    ~TSNAntropometry() = default;
    TSNAntropometry(const TSNAntropometry&) = delete;
    TSNAntropometry& operator=(const TSNAntropometry&) = delete;

    int32_t setHeight(std::string text) override;
    int32_t getHeight() override;
    int32_t setWeight(std::string text) override;
    float getWeight() override;
    int32_t setTalia(std::string text) override;
    int32_t getTalia() override;
    int32_t setBedro(std::string text) override;
    int32_t getBedro() override;
    void Clear() override;

private:
    int32_t m_nHeight = 0;
    float m_fWeight = 0;
    int32_t m_nTalia = 0;
    int32_t m_nBedro = 0;
};

class TSNAnswer : public ISNAnswer {
public:
    TSNAnswer();
    ~TSNAnswer() = default;

    void setPortion(int32_t grams) override;
    int32_t getPortion() override;
    void setFrequency(int32_t frequencyClass) override;
    int32_t getFrequency() override;
    void Clear() override;
    bool isAnswered() override;

private:
    int32_t m_nPortion = 0;
    int32_t m_nFrequency = 0;
    bool m_bAnswered = false;
};

class TSNAnkety : public ISNAnkety {
public:
    TSNAnkety();
    ~TSNAnkety() = default;
    TSNAnkety(const TSNAnkety&) = delete;
    TSNAnkety& operator=(const TSNAnkety&) = delete;

    void setID(int32_t id) override;
    int32_t getID() override;
    ISNAntropometry* getAntropometry() override;
    ISNPersonalData* getPersonalData() override;
    ISNPhisicActivity* getPhisicActivity() override;
    ISNAnswer* getAnswer(int32_t index) override;

private:
    int32_t m_nID = 0;
    std::unique_ptr<TSNPersonalData> m_pPersonalData;
    std::unique_ptr<TSNAntropometry> m_pAntropometry;
    std::unique_ptr<TSNPhisicActivity> m_pPhisicActivity;
    std::unique_ptr<std::array<TSNAnswer, g_ProductCount>> m_pAnswers;
};
