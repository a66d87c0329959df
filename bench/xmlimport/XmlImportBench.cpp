// The XML import of a folder of visit files: listing the folder, and the
// whole import ("Обработать") into a new "anketa.dbf", for 100, 1,000 and
// 3,000 files, so the growth with the number of files shows; reading the
// 1,000 files into a questionnaire without the table; reading one file.
// The floor is `xmllint --noout` parsing the same 1,000 files in one run;
// the ratios to it are printed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include <QListWidget>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "LoadXML.h"
#include "Snankety.h"
#include "Snanketybase.h"
#include "platform/core/Codepage.h"

namespace {

// One visit as the external system writes it, Windows-1251.
std::string visitFile(int i)
{
    // Surnames cycle with i % 4.
    const char* surnames[] = {"Иванов", "Петрова", "Сидоров", "Кузнецова"};
    // For i = 5 the birth date is "1945-06-15T00:00:00"; the only RiskFactorValue 88 is the same
    // in every file and is what the benchmarks check through getTalia.
    const std::string x =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<MAIN>\n <FORMAT_GUID>[GenGUID]</FORMAT_GUID>\n"
        " <DATAMAIN>\n  <DOCUMENTS>\n   <DOC_Patient>\n    <Patient>\n"
        "     <Surname>" + std::string(surnames[i % 4]) + "</Surname><Name>Анна</Name><Patronymic>Ивановна</Patronymic>\n"
        "     <N_POL>" + std::to_string(100000 + i) + "</N_POL><DateOfBirth>19" + std::to_string(40 + i % 60)
        + "-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "T00:00:00</DateOfBirth>\n"
        "     <Sex>" + (i % 2 ? "М" : "Ж") + "</Sex>\n    </Patient>\n   </DOC_Patient>\n"
        "   <DOC_HCVisit><HCVisit><UGUID>6F9619FF-8B86-D011-B42D-" + std::to_string(100000000000 + i)
        + "</UGUID></HCVisit></DOC_HCVisit>\n   <DOC_HealthStateIndices>\n"
        "    <HealthStateIndex><HealthIndex>10</HealthIndex><RiskFactorValue>" + std::to_string(150 + i % 40)
        + "</RiskFactorValue></HealthStateIndex>\n"
        "    <HealthStateIndex><HealthIndex>11</HealthIndex><RiskFactorValue>72,5</RiskFactorValue></HealthStateIndex>\n"
        "    <HealthStateIndex><HealthIndex>14</HealthIndex><RiskFactorValue>120</RiskFactorValue></HealthStateIndex>\n"
        "    <HealthStateIndex><HealthIndex>27</HealthIndex><RiskFactorValue>99</RiskFactorValue></HealthStateIndex>\n"
        "    <HealthStateIndex><HealthIndex>28</HealthIndex><RiskFactorValue>88</RiskFactorValue></HealthStateIndex>\n"
        "   </DOC_HealthStateIndices>\n  </DOCUMENTS>\n </DATAMAIN>\n</MAIN>\n";
    // The UTF-8 text is converted so its bytes match the declared windows-1251 encoding.
    return plat::utf8ToCp1251(x);
}

// A folder of that many visit files with the exchange settings naming it,
// made once per size; the settings sit in the folder that is current.
struct Folder {
    // The temporary directory and every file in it are removed when the Folder is destroyed.
    QTemporaryDir dir;
    std::string path;

    explicit Folder(int files)
    {
        // The path keeps its trailing "/" so file names can be appended directly.
        path = dir.path().toStdString() + "/";
        // Files are named v0.xml to v(files-1).xml.
        for (int i = 0; i < files; ++i)
            std::ofstream(path + "v" + std::to_string(i) + ".xml", std::ios::binary) << visitFile(i);
        // The settings file names this folder as the exchange input.
        std::ofstream(path + "velmar.exe.con", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"windows-1251\"?><exchange input=\"" + path
                   + "\" output=\"\" sysguid=\"\"/>";
    }
};

Folder& folder(int files)
{
    // One Folder per size lives until the program exits, so repeated runs of a size reuse its
    // files.
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& f = folders[files];
    if (!f)
        f = std::make_unique<Folder>(files);
    // The current folder is set on every call, cached or not, because another size may have been
    // made current since.
    std::filesystem::current_path(f->path);
    return *f;
}

void BM_ListFolder(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    folder(files);
    TSNAnketyBase base;
    TFormLoadXML dialog(nullptr, &base);
    // Each iteration lists the folder once.
    for (auto _ : state)
        dialog.ButtonOpenClick();
    // The list must end with exactly `files` entries.
    if (dialog.ListBoxXMLFile->count() != files)
        state.SkipWithError("the list does not hold every file");
}
BENCHMARK(BM_ListFolder)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    Folder& f = folder(files);
    TSNAnketyBase base;
    TFormLoadXML dialog(nullptr, &base);
    // Each iteration runs the whole import of the folder.
    for (auto _ : state)
        dialog.ButtonProcessClick();
    // A second store opened on the folder's table checks the import's result.
    TSNAnketyBase check;
    check.setFolder(f.path);
    check.Open("anketa.dbf");
    TSNAnkety last;
    ISNAnkety* p = &last;
    // The record `files` is loaded and its waist must be 88, the value every visit file carries.
    if (!check.Load(files, p) || last.getAntropometry()->getTalia() != 88)
        state.SkipWithError("the last file was not imported");
    state.counters["files"] = files;
    // kIsIterationInvariantRate makes files × iterations per second and kInvert turns it into
    // seconds per file: 1,000 files in 0.5 s per iteration gives 0.0005 s.
    state.counters["per_file"] = benchmark::Counter(files, benchmark::Counter::kIsIterationInvariantRate
                                                                  | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Import)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What the import does with each file but the table's Insert: the
// questionnaire cleared, the file loaded and read into it.
void BM_ReadFiles(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    Folder& f = folder(files);
    TSNAnketyBase base;
    TFormLoadXML dialog(nullptr, &base);
    TSNAnkety a;
    for (auto _ : state) {
        // File names come from the dialog's list and are joined to the folder path.
        for (int i = 0; i < dialog.ListBoxXMLFile->count(); ++i) {
            a.getPersonalData()->Clear();
            a.getAntropometry()->Clear();
            const std::string file = f.path + dialog.ListBoxXMLFile->item(i)->text().toStdString();
            dialog.xmlDocument.load(file);
            ReadXMLAnkety(dialog.xmlDocument, &a, file);
        }
    }
    // Only the last questionnaire read is checked.
    if (a.getAntropometry()->getTalia() != 88)
        state.SkipWithError("the files were not read");
}
BENCHMARK(BM_ReadFiles)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// xmllint parsing the same files in one process, its output discarded.
void BM_XmllintFloor(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    Folder& f = folder(files);
    // The argument strings are built once and not changed afterwards, so the char pointers taken
    // from them stay valid through every iteration.
    std::vector<std::string> args = {"xmllint", "--noout"};
    for (int i = 0; i < files; ++i)
        args.push_back(f.path + "v" + std::to_string(i) + ".xml");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and standard error of the child go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // A failed spawn or wait, a child killed by a signal, or a non-zero exit stops the
        // benchmark with an error.
        if (posix_spawnp(&pid, "xmllint", &actions, nullptr, argv.data(), environ) != 0
            || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("xmllint did not parse the files (is libxml2-utils installed?)");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["files"] = files;
}
// Real time is measured because the parsing is done by the child process and does not count in
// this process's CPU time.
BENCHMARK(BM_XmllintFloor)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_ReadOneFile(benchmark::State& state)
{
    // A folder of one file, v0.xml.
    Folder& f = folder(1);
    plat::XmlDocument doc;
    TSNAnkety a;
    for (auto _ : state) {
        a.getPersonalData()->Clear();
        a.getAntropometry()->Clear();
        doc.load(f.path + "v0.xml");
        // The questionnaire is cleared before each read, so the check sees this read's values.
        ReadXMLAnkety(doc, &a, "v0.xml");
    }
    if (a.getAntropometry()->getTalia() != 88)
        state.SkipWithError("the file was not read");
}
BENCHMARK(BM_ReadOneFile)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The names end in "/" so each ratio matches only the run with that exact argument.
    return RunQtBenchmarks(argc, argv,
                           {{"XML import of 1,000 files / xmllint --noout", "BM_Import/1000/", "BM_XmllintFloor/1000/"},
                            {"the same without the table's Insert / xmllint --noout", "BM_ReadFiles/1000/",
                             "BM_XmllintFloor/1000/"}});
}
