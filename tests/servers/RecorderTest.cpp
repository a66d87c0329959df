// The recording report server logs exactly what a plug-in sends.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "ISNBaseReport.h"
#include "ISNLumeto.h"
#include "ReportRecorder.h"
#include "TempRegistry.h"
#include "platform/com/Com.h"

using namespace plat;
using testsupport::ReportCall;
using testsupport::ReportRecorder;

namespace {

// Pairs CoInitialize with CoUninitialize. In each test it is declared after TempRegistry, so COM
// is torn down before the registry goes away.
struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

// Flattens each call to "server slot text" so the whole log compares as one vector. The expected
// list shows slot -1 for the create() and destroy() lines.
std::vector<std::string> strs(const std::vector<ReportCall>& calls)
{
    std::vector<std::string> out;
    for (const ReportCall& c : calls)
        out.push_back(c.server + " " + std::to_string(c.slot) + " " + c.str());
    return out;
}

} // namespace

TEST(RecordingServer, LogsEveryCallWithItsSlotAndArgumentsInOrder)
{
    testsupport::TempRegistry registry;
    ComScope com;
    ReportRecorder recorder;
    {
        ComPtr<ISNBaseReport> base;
        ASSERT_EQ(base.createInstance(CLSID_SNBaseReport, IID_ISNBaseReport), S_OK);
        base->setNum(-17);
        // Holds a quote, a tab, a backslash and a newline. The log shows them escaped, and textArg
        // gives back the raw string.
        base->setFIO(u"Иванов \"Пётр\"\t\\ 1\n");
        base->setProduct(3, u"", 224.79f);
        // Negative zero is logged as "-0", and signbit confirms that the sign survives the
        // read-back.
        base->setChemGroup(0, 9, -0.0f);
        base->setWeight(std::numeric_limits<float>::infinity());
        // A reserved slot returns E_NOTIMPL but is still logged with its slot number.
        EXPECT_EQ(base->Reserved47(), E_NOTIMPL);
        // A null pointer is logged as null, which differs from the empty string sent to
        // setProduct. textArg on it throws.
        base->setBirthDate(nullptr);
        base->Preview();
    }
    {
        ComPtr<ISNLumeto> lumeto;
        ASSERT_EQ(lumeto.createInstance(CLSID_Lumeto, IID_ISNLumeto), S_OK);
        lumeto->setFilter(1);
        // The expected log records SN_RISK_UNDETERMINED as 3.
        lumeto->setCardioRisk(SN_RISK_UNDETERMINED);
        lumeto->setGraphicValue(10, -100);
        lumeto->setActivityCoef(1.3142858f);
        lumeto->Print();
    }
    // Each block's end logs destroy() before the next server's create(), so the order runs across
    // both servers.
    const std::vector<std::string> expected = {
        "SNBaseReport -1 create()",
        "SNBaseReport 5 setNum(-17)",
        "SNBaseReport 25 setFIO(\"Иванов \\\"Пётр\\\"\\t\\\\ 1\\n\")",
        "SNBaseReport 15 setProduct(3, \"\", 224.79)",
        "SNBaseReport 21 setChemGroup(0, 9, -0)",
        "SNBaseReport 38 setWeight(inf)",
        "SNBaseReport 47 Reserved47()",
        "SNBaseReport 27 setBirthDate(null)",
        "SNBaseReport 3 Preview()",
        "SNBaseReport -1 destroy()",
        "Lumeto -1 create()",
        "Lumeto 38 setFilter(1)",
        "Lumeto 22 setCardioRisk(3)",
        "Lumeto 36 setGraphicValue(10, -100)",
        "Lumeto 16 setActivityCoef(1.3142858)",
        "Lumeto 4 Print()",
        "Lumeto -1 destroy()",
    };
    const std::vector<ReportCall> calls = recorder.calls();
    EXPECT_EQ(strs(calls), expected);
    // Checked before the indexing below, which reaches calls[14].
    ASSERT_EQ(calls.size(), expected.size());

    // The reader gives back exactly what was sent.
    EXPECT_EQ(calls[1].intArg(0), -17);
    EXPECT_EQ(calls[2].textArg(0), "Иванов \"Пётр\"\t\\ 1\n");
    EXPECT_EQ(calls[3].textArg(1), "");
    EXPECT_EQ(std::bit_cast<uint32_t>(calls[3].floatArg(2)), std::bit_cast<uint32_t>(224.79f));
    EXPECT_TRUE(std::signbit(calls[4].floatArg(2)));
    EXPECT_TRUE(std::isinf(calls[5].floatArg(0)));
    EXPECT_TRUE(calls[7].isNullText(0));
    EXPECT_FALSE(calls[3].isNullText(1));
    // textArg fails on a null text. intArg and floatArg fail on a text argument, and intArg fails
    // on an index past the arguments.
    EXPECT_THROW(calls[7].textArg(0), std::runtime_error);
    EXPECT_THROW(calls[2].intArg(0), std::runtime_error);
    EXPECT_THROW(calls[2].floatArg(0), std::runtime_error);
    EXPECT_THROW(calls[1].intArg(1), std::runtime_error);
    EXPECT_EQ(std::bit_cast<uint32_t>(calls[14].floatArg(0)), std::bit_cast<uint32_t>(1.3142858f));
    // Instances are counted in creation order.
    EXPECT_LT(calls.front().instance, calls.back().instance);
}

TEST(RecordingServer, EveryFloatReadsBackBitForBit)
{
    testsupport::TempRegistry registry;
    ComScope com;
    ReportRecorder recorder;
    // The values include a third, the smallest denormal, the largest float, the float just above
    // 1.2f and 16777217.0f, which rounds to 16777216 as a float. Comparing bit patterns makes any
    // rounding on the way through the log show up.
    const float values[] = {0.1f, 1.0f / 3, 2121.4285f, 1e-45f, std::numeric_limits<float>::max(),
                            std::nextafter(1.2f, 2.0f), -1.8f, 16777217.0f};
    {
        ComPtr<ISNBaseReport> base;
        ASSERT_EQ(base.createInstance(CLSID_SNBaseReport, IID_ISNBaseReport), S_OK);
        for (float v : values)
            base->setImt(v);
    }
    std::vector<ReportCall> calls = recorder.calls("SNBaseReport");
    // The two extra entries are create() and destroy(); i + 1 skips create().
    ASSERT_EQ(calls.size(), std::size(values) + 2);
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(calls[i + 1].floatArg(0)), std::bit_cast<uint32_t>(values[i])) << i;
}

TEST(RecordingServer, ClearAndUnregister)
{
    testsupport::TempRegistry registry;
    ComScope com;
    ReportRecorder recorder;
    {
        ComPtr<ISNLumeto> lumeto;
        ASSERT_EQ(lumeto.createInstance(CLSID_Lumeto, IID_ISNLumeto), S_OK);
        // Clearing right after creation drops the create() line, leaving only setAge and
        // destroy().
        recorder.clear();
        lumeto->setAge(65535);
    }
    EXPECT_EQ(recorder.lines().size(), 2u);
    // 65535 goes through as a plain int, with no 16-bit wrap.
    EXPECT_EQ(recorder.calls("Lumeto").at(0).intArg(0), 65535);
    EXPECT_TRUE(recorder.calls("SNBaseReport").empty());

    // The recorder serves only its two interfaces.
    ComPtr<ISNLumeto> wrong;
    // Asking the Lumeto class for the base-report interface is refused, and the pointer is left
    // empty.
    EXPECT_EQ(wrong.createInstance(CLSID_Lumeto, IID_ISNBaseReport), E_NOINTERFACE);
    EXPECT_FALSE(wrong);

    // A single call removes both classes, as the two lookups below confirm.
    ASSERT_EQ(ReportRecorder::unregisterServer(), 0);
    ComPtr<ISNBaseReport> none;
    EXPECT_EQ(none.createInstance(CLSID_SNBaseReport, IID_ISNBaseReport), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(none.createInstance(CLSID_Lumeto, IID_ISNLumeto), REGDB_E_CLASSNOTREG);
}

TEST(RecordingServer, MalformedLogLinesAreRefused)
{
    // A line needs at least four tab-separated fields: instance, server, slot and method. Lines
    // with fewer fields, a non-numeric instance or a slot with trailing letters are refused.
    EXPECT_THROW(testsupport::parseReportLog({"1\tLumeto\t6"}), std::runtime_error);
    EXPECT_THROW(testsupport::parseReportLog({"x\tLumeto\t6\tsetNum\t1"}), std::runtime_error);
    EXPECT_THROW(testsupport::parseReportLog({"1\tLumeto\t6a\tsetNum\t1"}), std::runtime_error);
    // A slot of "-" reads back as -1, and a line with no argument fields gives an empty argument
    // list.
    auto ok = testsupport::parseReportLog({"2\tLumeto\t6\tsetNum\t1", "2\tLumeto\t-\tdestroy"});
    ASSERT_EQ(ok.size(), 2u);
    EXPECT_EQ(ok[0].slot, 6);
    EXPECT_EQ(ok[1].slot, -1);
    EXPECT_TRUE(ok[1].args.empty());
}
