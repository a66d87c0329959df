// The patient report server: keeps what the patient report plug-in pushes
// into one instance and lays it out on Preview (a print preview, or a PDF
// file in the SONARIS_REPORT_PDF folder) and Print, within the call.
#include "ISNLumeto.h"
#include "PatientReport.h"
#include "SNModule.h"
#include "platform/dynlib/DynamicLibrary.h"

using namespace plat;

namespace servers {

namespace {

// Holds one PatientReportData for the life of the instance. Each setter writes one field through
// store or storeText and returns that call's HRESULT. Preview and Print lay out whatever has been
// set so far, and fields never set keep their defaults: zero, an empty text, or an empty risk that
// prints as a dash. The data persists between calls, so a second Preview shows the same values
// plus any set since.
class PatientReportServer final : public ComObject<ISNLumeto> {
public:
    PatientReportServer() : ComObject(IID_ISNLumeto) {}

    HRESULT Preview() override { return show(ReportAction::Preview); }
    HRESULT Print() override { return show(ReportAction::Print); }

    HRESULT setNum(int32_t v) override { return store(m_data.num, v); }
    HRESULT setFIO(const char16_t* v) override { return storeText(m_data.fio, v); }
    HRESULT setDateOpr(const char16_t* v) override { return storeText(m_data.dateOpr, v); }
    HRESULT setAge(int32_t v) override { return store(m_data.age, v); }
    HRESULT setImt(float v) override { return store(m_data.imt, v); }
    HRESULT setActivityCoef(float v) override { return store(m_data.activityCoef, v); }
    HRESULT setFilter(int32_t v) override { return store(m_data.filter, v); }

    // Slots 0 to 7 follow the order of PatientReportData::risks, which the layout pairs with
    // SN_LUMETO_ILLNESSES. The level is stored unchanged: 0 to 3 print as words, and any other
    // code prints with its number.
    HRESULT setObesityRisk(uint8_t level) override { return setRisk(0, level); }
    HRESULT setDiabetesRisk(uint8_t level) override { return setRisk(1, level); }
    HRESULT setCardioRisk(uint8_t level) override { return setRisk(2, level); }
    HRESULT setOsteoporosisRisk(uint8_t level) override { return setRisk(3, level); }
    HRESULT setHypovitCRisk(uint8_t level) override { return setRisk(4, level); }
    HRESULT setHypovitBRisk(uint8_t level) override { return setRisk(5, level); }
    HRESULT setPolyhypovitRisk(uint8_t level) override { return setRisk(6, level); }
    HRESULT setMalnutritionRisk(uint8_t level) override { return setRisk(7, level); }

    // Deviation rows go to a RowTable, so a value reaches the report only for an index that table
    // accepts. Rows past the named food groups print as "Группа N".
    HRESULT setGraphicCount(int32_t count) override { return m_data.deviations.setCount(count); }
    HRESULT setGraphicValue(int32_t index, int32_t value) override
    {
        return m_data.deviations.fill(index, [&](int32_t& v) { return store(v, value); });
    }

    // Slots the plug-in never calls.
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT Reserved11() override { return E_NOTIMPL; }
    HRESULT Reserved13() override { return E_NOTIMPL; }
    HRESULT Reserved15() override { return E_NOTIMPL; }
    HRESULT Reserved17() override { return E_NOTIMPL; }
    HRESULT Reserved19() override { return E_NOTIMPL; }
    HRESULT Reserved21() override { return E_NOTIMPL; }
    HRESULT Reserved23() override { return E_NOTIMPL; }
    HRESULT Reserved25() override { return E_NOTIMPL; }
    HRESULT Reserved27() override { return E_NOTIMPL; }
    HRESULT Reserved29() override { return E_NOTIMPL; }
    HRESULT Reserved31() override { return E_NOTIMPL; }
    HRESULT Reserved33() override { return E_NOTIMPL; }
    HRESULT Reserved35() override { return E_NOTIMPL; }
    HRESULT Reserved37() override { return E_NOTIMPL; }

private:
    // illness comes only from the constant slots above, so the index is not checked here.
    HRESULT setRisk(int illness, uint8_t level) { return store(m_data.risks[size_t(illness)], level); }
    HRESULT show(ReportAction action)
    {
        // The preview is modal: the report is finished when the call returns.
        return showReport(action, kPatientReportTitle, "Lumeto", m_data, layOutPatientReport);
    }

    // Read by show() on every Preview and Print. It is never cleared, so values outlive each
    // report.
    PatientReportData m_data;
};

} // namespace

} // namespace servers

// Exports the class under CLSID_Lumeto, with the same name that show() passes to showReport.
SONARIS_REPORT_SERVER_EXPORTS(servers::PatientReportServer, CLSID_Lumeto, "Lumeto")
