// The base report server: keeps what the base report plug-in pushes into
// one instance and lays it out on Preview (a print preview, or a PDF file
// in the SONARIS_REPORT_PDF folder) and Print.
#include "BaseReport.h"
#include "ISNBaseReport.h"
#include "SNModule.h"
#include "platform/dynlib/DynamicLibrary.h"

using namespace plat;

namespace servers {

namespace {

// Holds one BaseReportData per instance and forwards each setter to store, storeText or a
// RowTable. Preview and Print lay out the current state. Every section starts on except the
// standard column, so the plug-in only has to switch off what it does not want.
class BaseReportServer final : public ComObject<ISNBaseReport> {
public:
    BaseReportServer() : ComObject(IID_ISNBaseReport) {}

    HRESULT Preview() override { return show(ReportAction::Preview); }
    HRESULT Print() override { return show(ReportAction::Print); }

    HRESULT setNum(int32_t v) override { return store(m_data.num, v); }
    // Any nonzero value means a man. Zero does not by itself print "женский": the layout infers a
    // woman only from a basal-metabolism band or an age under 18.
    HRESULT setMale(int32_t v) override { return store(m_data.male, v != 0); }
    HRESULT setHeight(int32_t v) override { return store(m_data.height, v); }
    HRESULT setBedro(int32_t v) override { return store(m_data.bedro, v); }
    HRESULT setTalia(int32_t v) override { return store(m_data.talia, v); }
    // The band prints only when either bound is nonzero, the weight is above 0 and a birth date is
    // entered. The energy bands also need their own coefficient above 0.
    HRESULT setOsnObmenUp(int32_t v) override { return store(m_data.osnObmenUp, v); }
    HRESULT setOsnObmenDown(int32_t v) override { return store(m_data.osnObmenDown, v); }
    HRESULT setEnergPotrWorkUp(int32_t v) override { return store(m_data.energPotrWorkUp, v); }
    HRESULT setEnergPotrWeekendUp(int32_t v) override { return store(m_data.energPotrWeekendUp, v); }
    HRESULT setEnergPotrWorkDown(int32_t v) override { return store(m_data.energPotrWorkDown, v); }
    HRESULT setEnergPotrWeekendDown(int32_t v) override { return store(m_data.energPotrWeekendDown, v); }
    HRESULT setWeight(float v) override { return store(m_data.weight, v); }
    HRESULT setImt(float v) override { return store(m_data.imt, v); }
    HRESULT setWorkCoef(float v) override { return store(m_data.workCoef, v); }
    HRESULT setWeekendCoef(float v) override { return store(m_data.weekendCoef, v); }
    HRESULT setFIO(const char16_t* v) override { return storeText(m_data.fio, v); }
    HRESULT setBirthDate(const char16_t* v) override { return storeText(m_data.birthDate, v); }
    HRESULT setDateOpr(const char16_t* v) override { return storeText(m_data.dateOpr, v); }
    // An empty title makes the extra column's header "Стандарт, г/сут".
    HRESULT setStandardTitle(const char16_t* v) override { return storeText(m_data.standardTitle, v); }

    // Each show flag is on for any nonzero value.
    HRESULT setShowAntropometry(int32_t v) override { return store(m_data.showAntropometry, v != 0); }
    HRESULT setShowEnergy(int32_t v) override { return store(m_data.showEnergy, v != 0); }
    HRESULT setShowFood(int32_t v) override { return store(m_data.showFood, v != 0); }
    HRESULT setShowChemistry(int32_t v) override { return store(m_data.showChemistry, v != 0); }
    // Adds a column to the products table and each product's standard value to its row. Values set
    // through setProductStandard stay hidden while this is off.
    HRESULT setShowStandard(int32_t v) override { return store(m_data.showStandard, v != 0); }
    HRESULT setShowFrequency(int32_t v) override { return store(m_data.showFrequency, v != 0); }
    HRESULT setShowAnalys(int32_t v) override { return store(m_data.showAnalys, v != 0); }

    // Product rows are written only through indices the table accepts after this count. Each kind
    // of row has its own count and fill pair.
    HRESULT setProductCount(int32_t count) override { return m_data.products.setCount(count); }
    HRESULT setProduct(int32_t row, const char16_t* name, float avg) override
    {
        // avg is assigned before the name is read. So when the lambda runs with a null name, the
        // call returns E_POINTER and the new avg stays in the row.
        return m_data.products.fill(row, [&](auto& p) {
            p.avg = avg;
            return storeText(p.name, name);
        });
    }
    // Writes only the standard, leaving the name and avg of the row as they were.
    HRESULT setProductStandard(int32_t row, float standard) override
    {
        return m_data.products.fill(row, [&](auto& p) { return store(p.standard, standard); });
    }

    HRESULT setFreqCount(int32_t count) override { return m_data.freqs.setCount(count); }
    HRESULT setFreq(int32_t row, const char16_t* name, float freq) override
    {
        return m_data.freqs.fill(row, [&](auto& f) {
            f.freq = freq;
            return storeText(f.name, name);
        });
    }

    HRESULT setChemCount(int32_t count) override { return m_data.chems.setCount(count); }
    // Arguments arrive as total then title, the reverse of setProduct's name then value.
    HRESULT setChem(int32_t row, float total, const char16_t* title) override
    {
        return m_data.chems.fill(row, [&](auto& c) {
            c.total = total;
            return storeText(c.title, title);
        });
    }
    // The group index is checked here because it indexes a std::array inside the row. For example,
    // group 10 returns E_INVALIDARG and stores nothing. Groups 0 to 9 print under columns 1 to 10.
    HRESULT setChemGroup(int32_t row, int32_t group, float share) override
    {
        if (group < 0 || group >= BaseReportData::kGroups)
            return E_INVALIDARG;
        return m_data.chems.fill(row, [&](auto& c) { return store(c.groups[size_t(group)], share); });
    }

    HRESULT setAnalysCount(int32_t count) override { return m_data.analyses.setCount(count); }
    // The value is a percentage deviation. It prints with no decimals in both the bar chart and
    // the table.
    HRESULT setAnalys(int32_t row, const char16_t* title, float value) override
    {
        return m_data.analyses.fill(row, [&](auto& a) {
            a.value = value;
            return storeText(a.title, title);
        });
    }

    // Slots the plug-in never calls.
    HRESULT Reserved24() override { return E_NOTIMPL; }
    HRESULT Reserved26() override { return E_NOTIMPL; }
    HRESULT Reserved28() override { return E_NOTIMPL; }
    HRESULT Reserved37() override { return E_NOTIMPL; }
    HRESULT Reserved39() override { return E_NOTIMPL; }
    HRESULT Reserved41() override { return E_NOTIMPL; }
    HRESULT Reserved43() override { return E_NOTIMPL; }
    HRESULT Reserved47() override { return E_NOTIMPL; }

private:
    // "SNBaseReport" is the name this server gives showReport, the same one the export below uses.
    HRESULT show(ReportAction action)
    {
        return showReport(action, kBaseReportTitle, "SNBaseReport", m_data, layOutBaseReport);
    }

    BaseReportData m_data;
};

} // namespace

} // namespace servers

SONARIS_REPORT_SERVER_EXPORTS(servers::BaseReportServer, CLSID_SNBaseReport, "SNBaseReport")
