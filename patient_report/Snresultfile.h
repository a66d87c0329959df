#pragma once
// The result file of the patient report for the external health-record
// system: the eight illness-risk levels with a fixed recommendation, as an
// XML document declared and written in windows-1251, named
//   output + "r_1_" + visit GUID + ".xml"
// where output is the exchange setting (a folder ending in "/") and the
// visit GUID is the questionnaire's. Each preparation writes a new file
// with a new identifier, replacing a file of that name.
//
// Use, during one risk evaluation: Begin (reads the exchange settings and
// builds the header), AddResult once per illness in rule order, Save.
#include <cstdint>
#include <string>

#include <pugixml.hpp>

class ISNPersonalData;

namespace plat {
class XmlDocument;
}

// Illnesses, in the order of the risk rules.
enum SNIllness : int {
    SN_ILLNESS_OBESITY,
    SN_ILLNESS_DIABETES,
    SN_ILLNESS_CARDIO,
    SN_ILLNESS_OSTEOPOROSIS,
    SN_ILLNESS_HYPOVIT_C,
    SN_ILLNESS_HYPOVIT_B,
    SN_ILLNESS_POLYHYPOVIT,
    SN_ILLNESS_MALNUTRITION,
    SN_ILLNESS_COUNT
};

class TSNResultFile {
public:
    // The document is the data module's; it holds the result afterwards.
    explicit TSNResultFile(plat::XmlDocument& document);

    // Loads "velmar.exe.con" from the current folder, reads "output" and
    // then "sysguid" (a missing file, a document that is not well-formed
    // or a missing attribute raises an error), then builds the new
    // document up to the empty results list, with the local time stamp
    // and a new identifier.
    void Begin(ISNPersonalData* personal);
    // One Results element for the illness at the level (0 to 3).
    void AddResult(SNIllness illness, uint8_t level);
    // Writes the document to its file name. A visit GUID that would lead
    // the file out of the output folder (it holds a "/") is refused with
    // an error and nothing is written; so is a file the system refuses.
    void Save(ISNPersonalData* personal);

    // The identifier of this preparation (36 characters, no braces).
    const std::string& identifier() const { return m_strGuid; }

private:
    plat::XmlDocument& m_document;
    std::string m_strOutput;
    std::string m_strGuid;
    pugi::xml_node m_results;
};

// "YYYY-MM-DDTHH:MM:SS" of a local date and time.
std::string SNResultTimeStamp(double dateTime);
