#pragma once
// The exchange settings that connect the system to the external
// health-record system it trades XML files with: attributes of the root
// element of the file "velmar.exe.con".
//
//   input    folder of the incoming questionnaire files (*.XML), in which
//            the import also builds its database
//   output   folder into which the patient report writes its result files
//   sysguid  identifier of this installation in the external system
//
// The file is always named relatively, so every access looks in the
// current folder of the process at that moment; in the installation's
// folder the operator's own copy is read where one exists and a save
// writes only that copy (platform/core/OperatorStore.h). Folder values are used as
// prefixes by plain concatenation and end in "/". Nothing else in the file
// is read; a save writes the whole document back, so other content stays.
// No part of the system creates the file; it comes with the installation.
#include <string>

#include "platform/xml/XmlDocument.h"

inline const std::string g_ExchangeSettingsFile = "velmar.exe.con";
inline const std::string g_ExchangeInput = "input";
inline const std::string g_ExchangeOutput = "output";
inline const std::string g_ExchangeSysGuid = "sysguid";

// Loads the settings file into the document, replacing what it held.
// plat::XmlError when the file is missing, unreadable or not well-formed
// (the document is then empty).
void LoadExchangeSettings(plat::XmlDocument& document);

// A setting as text. A missing attribute is not an empty text: it raises
// plat::ConvertError naming it; plat::XmlError when no document is loaded.
std::string ReadExchangeSetting(const plat::XmlDocument& document, const std::string& name);

// Sets a setting exactly as given (added when missing). plat::XmlError
// when no document is loaded.
void WriteExchangeSetting(plat::XmlDocument& document, const std::string& name, const std::string& value);

// Saves the whole document as the settings file in the current folder, in
// the encoding its declaration names. plat::XmlError when it cannot be
// written (the file then keeps its old content) or no document is loaded.
void SaveExchangeSettings(const plat::XmlDocument& document);
