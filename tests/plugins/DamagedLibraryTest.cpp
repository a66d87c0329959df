// Library files that are not whole shared libraries of this machine (a copy
// cut short, a library of another processor or word size, a pipe or a
// folder under a library's name) are refused with a text naming the file,
// before the loader maps them, on every path that loads a library: the
// report menu, CoCreateInstance, regsvr32 and sninstall.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <link.h>
#include <sys/stat.h>

#include "FileText.h"
#include "PluginTestSupport.h"
#include "ReportHost.h"
#include "SNExpansionList.h"
#include "ScriptedMessageBoxes.h"
#include "Snankety.h"
#include "TempRegistry.h"
#include "platform/com/Com.h"
#include "platform/com/RegSvr32.h"
#include "platform/core/Errors.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"

using namespace plugintest;

namespace {

// The copy of a library cut at a page boundary inside its last loadable
// segment, as an interrupted copy leaves it: the header and the program
// headers are whole, the data the loader relocates is not.
std::string cutShort(const std::string& bytes)
{
    ElfW(Ehdr) header;
    std::memcpy(&header, bytes.data(), sizeof header);
    uint64_t cut = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD && segment.p_filesz > 0)
            cut = (segment.p_offset + segment.p_filesz / 2) & ~uint64_t(4095);
    }
    const uint64_t headers = header.e_phoff + uint64_t(header.e_phnum) * sizeof(ElfW(Phdr));
    EXPECT_GT(cut, headers);
    EXPECT_LT(cut, bytes.size());
    return bytes.substr(0, cut);
}

template <class Field>
std::string patched(std::string bytes, size_t offset, Field value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
}

struct Damaged {
    const char* what;
    std::string file;
    const char* reason; // part of the refusal's text
};

// Damaged variants of a library, made in folder under the given base name.
std::vector<Damaged> damagedCopies(const std::string& library, const std::string& folder, const std::string& base)
{
    const std::string bytes = testsupport::readText(library);
    ElfW(Ehdr) header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const uint16_t otherMachine = header.e_machine == EM_X86_64 ? uint16_t(EM_AARCH64) : uint16_t(EM_X86_64);
    std::vector<Damaged> out = {
        {"cut short", folder + "/" + base + "-cut.so", "скопирован не полностью"},
        {"other word size", folder + "/" + base + "-class.so", "другой разрядности"},
        {"other processor", folder + "/" + base + "-machine.so", "другого процессора"},
        {"header only", folder + "/" + base + "-header.so", "скопирован не полностью"},
        {"named pipe", folder + "/" + base + "-pipe.so", "не обычный файл"},
        {"folder", folder + "/" + base + "-folder.so", "не обычный файл"},
    };
    testsupport::writeText(out[0].file, cutShort(bytes));
    testsupport::writeText(out[1].file, patched(bytes, EI_CLASS, uint8_t(sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64)));
    testsupport::writeText(out[2].file, patched(bytes, offsetof(ElfW(Ehdr), e_machine), otherMachine));
    testsupport::writeText(out[3].file, bytes.substr(0, sizeof(ElfW(Ehdr)) + 16));
    EXPECT_EQ(::mkfifo(out[4].file.c_str(), 0600), 0);
    std::filesystem::create_directory(out[5].file);
    return out;
}

} // namespace

TEST(DamagedLibrary, IsRefusedBeforeItIsMappedWithATextNamingTheFile)
{
    testsupport::TempRegistry temp;
    for (const Damaged& d : damagedCopies(module("TestFull"), temp.folder(), "Plugin")) {
        SCOPED_TRACE(d.what);
        EXPECT_EQ(plat::loadLibrary(d.file), nullptr);
        const std::string text = plat::libraryErrorText();
        EXPECT_NE(text.find(d.file), std::string::npos) << text;
        EXPECT_NE(text.find(d.reason), std::string::npos) << text;
    }
    // A file that cannot be opened is named with the system's reason in
    // Russian; the C library's English text is left to the log.
    const struct {
        const char* what;
        int err;
    } unopenable[] = {
        {"link loop", ELOOP},
        {"name too long", ENAMETOOLONG},
    };
    ScopedFolder cwd(temp.folder()); // the log is written there
    for (const auto& u : unopenable) {
        SCOPED_TRACE(u.what);
        std::string file = temp.folder() + "/Loop.so";
        if (u.err == ELOOP)
            std::filesystem::create_symlink("Loop.so", file);
        else
            file = temp.folder() + "/" + std::string(300, 'x') + ".so";
        EXPECT_EQ(plat::loadLibrary(file), nullptr);
        const std::string text = plat::libraryErrorText();
        EXPECT_NE(text.find(file), std::string::npos) << text;
        EXPECT_NE(text.find(plat::systemErrorText(u.err)), std::string::npos) << text;
        EXPECT_EQ(text.find(std::strerror(u.err)), std::string::npos) << text;
    }

    // The whole library still loads.
    plat::Library whole(module("TestFull"));
    EXPECT_TRUE(whole.isLoaded()) << plat::libraryErrorText();
}

TEST(DamagedLibrary, EveryLoadingPathReportsTheFailure)
{
    testsupport::TempRegistry temp;
    plat::setApplicationTitle("Сонарис");
    const auto plugins = damagedCopies(module("TestFull"), temp.folder(), "Plugin");
    const auto servers = damagedCopies(module("TestComServer"), temp.folder(), "Server");
    const plat::GUID clsid = plat::guid("{6F1D2B3A-9C4E-4F5A-8B7C-0D1E2F3A4B5C}");

    for (size_t i = 0; i < plugins.size(); ++i) {
        const Damaged& plugin = plugins[i];
        const Damaged& server = servers[i];
        SCOPED_TRACE(plugin.what);

        // The report menu: the box the host shows for a library that does
        // not load.
        {
            testsupport::ScriptedMessageBoxes boxes;
            ASSERT_TRUE(RegisterExpansion("Поврежденный", plugin.file));
            TSNAnkety ankety;
            RunReport("Поврежденный", &ankety);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].caption, "GetLastError");
            EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONINFORMATION);
            EXPECT_NE(boxes.boxes()[0].text.find(plugin.reason), std::string::npos) << boxes.boxes()[0].text;
        }

        // CoCreateInstance through a class key naming the damaged server.
        {
            plat::Registry registry;
            ASSERT_TRUE(registry.openKey("\\Software\\Classes\\CLSID\\" + plat::guidToString(clsid) + "\\InprocServer32",
                                         true));
            registry.writeString("", server.file);
            plat::CoInitialize(nullptr);
            void* out = &out;
            EXPECT_EQ(plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_ALL, plat::IID_IUnknown, &out),
                      plat::CO_E_DLLNOTFOUND);
            EXPECT_EQ(out, nullptr);
            plat::CoUninitialize();
        }

        // regsvr32, in the server's folder as it is run.
        {
            ScopedFolder cwd(temp.folder());
            testsupport::ScriptedMessageBoxes boxes;
            const std::string name = std::filesystem::path(server.file).filename().string();
            EXPECT_EQ(plat::runRegSvr32({name}), plat::REGSVR32_LOAD_FAILED);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_NE(boxes.boxes()[0].text.find(server.reason), std::string::npos) << boxes.boxes()[0].text;
        }

        // sninstall.
        {
            const std::string name = std::filesystem::path(plugin.file).filename().string();
            ProcessResult r = runProgram(stageTool("sninstall"), {"-s", name}, temp.folder());
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_NE(r.err.find(plugin.reason), std::string::npos) << r.err;
        }
    }
}
