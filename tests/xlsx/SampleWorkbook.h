/*
 * Builds the parts of a small template workbook for the xlsx tests as name and text pairs, plus
 * two helpers. The constants hold the XML of each part, so a test can splice into one of them.
 * sampleParts puts them together with the root relationships, shared strings and calculation chain
 * into a fresh list. withPart swaps or appends a single part in such a list. errorOf turns a
 * plat::SpreadsheetError raised by a call into the text the operator reads.
 */
#pragma once
// A small workbook template for the workbook tests, written part by part:
// two sheets, shared and inline texts, styled rows, a total formula below
// the data, a note in merged cells with a hyperlink, a conditional format,
// defined names of the workbook and of a sheet, a calculation chain and a
// part the workbook layer knows nothing of.
#include <string>

#include "XlsxReader.h"
#include "platform/xlsx/Workbook.h"

namespace xlsxtest {

// The workbook part has the template main type. The two rels parts, and every other .xml part
// without an override (such as a styles.xml a test adds), fall under the two Default entries.
inline const char* const SampleContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
    R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)"
    R"(</Types>)";

// Sheet order makes worksheets(1) the data sheet and worksheets(2) the totals sheet. localSheetId
// is a zero-based sheet index, so Print_Area belongs to the first sheet and Local to the second.
// N, Total and Row2 are workbook-wide references into the first sheet, and Rate is a constant.
inline const char* const SampleWorkbookXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Данные" sheetId="1" r:id="rId1"/><sheet name="Итоги" sheetId="2" r:id="rId2"/></sheets>)"
    R"(<definedNames>)"
    R"(<definedName name="_xlnm.Print_Area" localSheetId="0">Данные!$A$1:$C$6</definedName>)"
    R"(<definedName name="N">Данные!$A$2</definedName>)"
    R"(<definedName name="Total">Данные!$B$4</definedName>)"
    R"(<definedName name="Row2">Данные!$A$2:$C$2</definedName>)"
    R"(<definedName name="Local" localSheetId="1">Итоги!$A$1</definedName>)"
    R"(<definedName name="Rate">0.5</definedName>)"
    R"(</definedNames><calcPr calcId="191029"/></workbook>)";

// rId1 is relative to xl/, while rId2 is absolute from the package root, so both target forms lead
// to a sheet. No styles relationship is listed; the typed-input test adds one.
inline const char* const SampleWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>)"
    R"(</Relationships>)";

// Rows 3 and 5 are absent. Row 2 is the data row that N and Row2 point at, and its cell styles 3
// and 4 are the format inserted rows are expected to take. The total SUM(B2:B3), the name Total,
// the merged A6:C6, the conditional format and the hyperlink all refer to rows that a row inserted
// at row 3 moves or widens.
inline const char* const SampleSheet1 =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<dimension ref="A1:C6"/><sheetData>)"
    R"(<row r="1" spans="1:3"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
    R"(<row r="2" s="2" customFormat="1" ht="20" customHeight="1"><c r="A2" s="3"/><c r="B2" s="4"/><c r="C2"/></row>)"
    R"(<row r="4"><c r="A4" t="inlineStr"><is><t>Итого</t></is></c><c r="B4" s="4"><f>SUM(B2:B3)</f><v>0</v></c></row>)"
    R"(<row r="6"><c r="A6" t="inlineStr"><is><t>Примечание</t></is></c></row>)"
    R"(</sheetData>)"
    R"(<mergeCells count="1"><mergeCell ref="A6:C6"/></mergeCells>)"
    R"(<conditionalFormatting sqref="B2:B3"><cfRule type="expression" priority="1"><formula>B2&gt;Данные!$B$4</formula></cfRule></conditionalFormatting>)"
    R"(<hyperlinks><hyperlink ref="A6" location="Итоги!A1"/></hyperlinks>)"
    R"(</worksheet>)";

// The single formula refers to B4 of the first sheet from the second sheet, so a row inserted on
// the first sheet reaches a formula on another sheet.
inline const char* const SampleSheet2 =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<sheetData><row r="1"><c r="A1"><f>Данные!B4*2</f><v>0</v></c></row></sheetData></worksheet>)";

// No relationship or content-type override names this part.
inline const char* const SampleCustomPart = "<?xml version=\"1.0\"?><keep>as it is &amp; was</keep>";

// Returns a new list on each call, so a test may change its copy freely. Shared strings 0 and 1
// are the two t="s" cells of row 1. The calculation chain lists the two formula cells, with i the
// sheetId of each cell's sheet.
inline Parts sampleParts()
{
    return {
        {"[Content_Types].xml", SampleContentTypes},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml", SampleWorkbookXml},
        {"xl/_rels/workbook.xml.rels", SampleWorkbookRels},
        {"xl/worksheets/sheet1.xml", SampleSheet1},
        {"xl/worksheets/sheet2.xml", SampleSheet2},
        {"xl/sharedStrings.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">)"
         R"(<si><t>Номер</t></si><si><t>Вес</t></si></sst>)"},
        {"xl/calcChain.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="B4" i="1"/><c r="A1" i="2"/></calcChain>)"},
        {"docProps/custom.xml", SampleCustomPart},
    };
}

// The parts with one replaced (or added when it is not there).
inline Parts withPart(Parts parts, const std::string& name, const std::string& data)
{
    // Takes the list by value, so the caller's list is untouched. Only the first part with that
    // name is replaced, and a name not yet present is appended at the end.
    for (auto& p : parts)
        if (p.first == name) {
            p.second = data;
            return parts;
        }
    parts.emplace_back(name, data);
    return parts;
}

// The operator's text of the spreadsheet error the call raises ("" when
// none).
template <class F>
std::string errorOf(F f)
{
    // Only plat::SpreadsheetError is caught; any other exception passes through to the test.
    try {
        f();
    } catch (const plat::SpreadsheetError& e) {
        return e.operatorText();
    }
    return "";
}

} // namespace xlsxtest
