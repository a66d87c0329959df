/*
 * Turns a questionnaire's answer for one food into its portion and yearly frequency. It refuses an
 * answer the report could not be computed from.
 */
#include "SNFoodAnswer.h"

#include "Definitions.h"
#include "ISNAnkety.h"
#include "platform/core/Errors.h"

SNFoodAnswer readFoodAnswer(ISNAnkety* ankety, int32_t food)
{
    // A null questionnaire or an index outside 0 to g_ProductCount - 1 is treated like a missing
    // answer, so getAnswer never sees a bad index. Messages number foods from 1, so index 0 is
    // food 1.
    ISNAnswer* answer = ankety && food >= 0 && food < g_ProductCount ? ankety->getAnswer(food) : nullptr;
    if (!answer)
        throw plat::Error("В анкете нет ответа о продукте " + std::to_string(food + 1) + ".",
                          "The questionnaire has no answer for food " + std::to_string(food + 1) + ".");
    int32_t frequencyClass = answer->getFrequency();
    // Checked before g_FreqPerYear is indexed; class 8 or -1 would read outside the table.
    if (frequencyClass < 0 || frequencyClass >= g_FreqCount)
        throw plat::Error("В анкете у продукта «" + std::string(g_ProductNames[food]) + "» неверная частота ("
                              + std::to_string(frequencyClass) + "). Исправьте анкету.",
                          "The answer for food " + std::to_string(food + 1) + " (" + g_ProductNames[food] +
                              ") has the frequency class " + std::to_string(frequencyClass) +
                              ", which is not one of 0 to 7; correct the questionnaire.");
    return {answer->getPortion(), g_FreqPerYear[frequencyClass]};
}
