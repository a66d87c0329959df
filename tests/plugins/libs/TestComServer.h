#pragma once
// The interface of the test COM server: a counter that adds up numbers.
#include "platform/com/Com.h"

constexpr plat::CLSID CLSID_TestCalc = plat::guid("{8E3B5C1A-2F4D-4B6E-9A7C-0D1E2F3A4B5C}");
constexpr plat::IID IID_ITestCalc = plat::guid("{1C2D3E4F-5A6B-4C7D-8E9F-A0B1C2D3E4F5}");

class ITestCalc : public plat::IUnknown {
public:
    virtual plat::HRESULT Add(int32_t value) = 0;           // slot 3
    virtual plat::HRESULT Total(int32_t* total) = 0;        // slot 4

protected:
    ~ITestCalc() = default;
};
