#pragma once
// The questionnaire interfaces, shared by the program and the report
// plug-ins. A plug-in built apart calls these operations by their position
// in the virtual table, so the order of the declarations below is a binary
// contract: never reorder, insert or remove an operation.
//
// Plain abstract classes: no reference counting and no virtual destructor.
// The destructor is protected, so nobody can delete a questionnaire or one
// of its parts through an interface pointer; the program deletes its
// questionnaires through their own class.
//
// Texts cross by value as UTF-8 std::string; dates are day counts from
// 30 December 1899 with the time of day as the fraction; integers are
// int32_t and flags bool. Setters of the personal data and the
// anthropometry take the operator's text and return a result code instead
// of raising.
#include <cstdint>
#include <string>

class ISNPersonalData {
public:
    // 1 stored; 0 empty or not a whole number (the old value kept).
    virtual int32_t setNum(std::string text) = 0;               // slot 0
    virtual int32_t getNum() = 0;                               // slot 1
    // Trimmed; 1 stored, 0 when nothing is left after trimming.
    virtual int32_t setFIO(std::string text) = 0;               // slot 2
    virtual std::string getFIO() = 0;                           // slot 3
    // Date with the system's short date format; 1 stored, 0 not a date.
    virtual int32_t setBirthDate(std::string text) = 0;         // slot 4
    virtual double getBirthDate() = 0;                          // slot 5
    // "М" or "Ж" after trimming and upper-casing; 1 stored, 0 otherwise.
    virtual int32_t setSex(std::string text) = 0;               // slot 6
    virtual std::string getSex() = 0;                           // slot 7
    // Survey date, as setBirthDate.
    virtual int32_t setDateOpr(std::string text) = 0;           // slot 8
    virtual double getDateOpr() = 0;                            // slot 9
    // Survey time text, stored unchanged; always 1.
    virtual int32_t setTimeOpr(std::string text) = 0;           // slot 10
    virtual std::string getTimeOpr() = 0;                       // slot 11
    // Number 0, both dates 0, all four texts empty.
    virtual void Clear() = 0;                                   // slot 12
    // Visit identifier of the external health-record system.
    virtual std::string getGD() = 0;                            // slot 13
    virtual int32_t setGD(std::string text) = 0;                // slot 14 (always 1)

protected:
    ~ISNPersonalData() = default;
};

class ISNAntropometry {
public:
    // Height in cm, a whole number: 1 when 140..200, 0 outside (stored all
    // the same), -1 empty or not a whole number (the old value kept).
    virtual int32_t setHeight(std::string text) = 0;            // slot 0
    virtual int32_t getHeight() = 0;                            // slot 1
    // Weight in kg with the system's decimal separator, kept as float:
    // 1 when 50..180, 0 outside (stored all the same), -1 empty or not a
    // number (the old value kept).
    virtual int32_t setWeight(std::string text) = 0;            // slot 2
    virtual float getWeight() = 0;                              // slot 3
    // Waist and hip circumference in cm: 1 stored, 0 empty or not a whole
    // number (the old value kept); no range.
    virtual int32_t setTalia(std::string text) = 0;             // slot 4
    virtual int32_t getTalia() = 0;                             // slot 5
    virtual int32_t setBedro(std::string text) = 0;             // slot 6
    virtual int32_t getBedro() = 0;                             // slot 7
    // All four values 0.
    virtual void Clear() = 0;                                   // slot 8

protected:
    ~ISNAntropometry() = default;
};

class ISNAnswer {
public:
    // Portion in grams; the answered flag is not touched.
    virtual void setPortion(int32_t grams) = 0;                 // slot 0
    virtual int32_t getPortion() = 0;                           // slot 1
    // Frequency class 0..7 (no range check); marks the answer answered.
    virtual void setFrequency(int32_t frequencyClass) = 0;      // slot 2
    virtual int32_t getFrequency() = 0;                         // slot 3
    // Portion 0, class 0, not answered.
    virtual void Clear() = 0;                                   // slot 4
    virtual bool isAnswered() = 0;                              // slot 5

protected:
    ~ISNAnswer() = default;
};

// Hours spent at each level of effort on a working day (inside the working
// day and in the rest of it) and on a day off, six values each:
//   index  work                      other                     weekend
//   0      length of the working day travel to work and back   very hard
//   1      very hard                 very hard                 hard
//   2      hard                      hard                      moderate
//   3      moderate                  moderate                  light
//   4      light                     light                     daytime rest
//   5      lunch and rest            rest with night sleep     night sleep
class ISNPhisicActivity {
public:
    virtual void setWork(const float values[6]) = 0;            // slot 0
    virtual void setOther(const float values[6]) = 0;           // slot 1
    virtual void setWeekend(const float values[6]) = 0;         // slot 2
    virtual void getWork(float values[6]) = 0;                  // slot 3
    virtual void getOther(float values[6]) = 0;                 // slot 4
    virtual void getWeekend(float values[6]) = 0;               // slot 5
    // [0] the working-day activity coefficient, [1] the day-off one.
    virtual void CalcCoefficients(float coefficients[2]) = 0;   // slot 6
    virtual bool isWorkSet() = 0;                               // slot 7
    virtual bool isOtherSet() = 0;                              // slot 8
    virtual bool isWeekendSet() = 0;                            // slot 9
    // ClearWork, ClearOther, ClearWeekend in this order.
    virtual void Clear() = 0;                                   // slot 10
    virtual void ClearWork() = 0;                               // slot 11
    virtual void ClearOther() = 0;                              // slot 12
    virtual void ClearWeekend() = 0;                            // slot 13

protected:
    ~ISNPhisicActivity() = default;
};

class ISNAnkety {
public:
    // Record identifier (column ID); 0 for a questionnaire not yet stored.
    virtual void setID(int32_t id) = 0;                         // slot 0
    virtual int32_t getID() = 0;                                // slot 1
    // The parts stay owned by the questionnaire and live as long as it.
    virtual ISNAntropometry* getAntropometry() = 0;             // slot 2
    virtual ISNPersonalData* getPersonalData() = 0;             // slot 3
    virtual ISNPhisicActivity* getPhisicActivity() = 0;         // slot 4
    // Answer for food number - 1 (0..71); null for any other index.
    virtual ISNAnswer* getAnswer(int32_t index) = 0;            // slot 5

protected:
    ~ISNAnkety() = default;
};
