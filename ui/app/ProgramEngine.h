#pragma once

#include <memory>

namespace quorix {

class LibFtdiBus;
class MainLoop;
class MessageBoxes;
class MessagePoster;
class SpreadsheetHost;
class StartupEngine;
class tHelpOpener;
class tTranslator;

// What the program hands the data module: its main loop, the hardware and
// the spreadsheet application it works with, the language of its texts. All
// of it outlives the main window and so the data module.
struct ProgramParts {
    MainLoop* loop = nullptr;
    LibFtdiBus* ftBus = nullptr;
    SpreadsheetHost* spreadsheet = nullptr;  // none: no spreadsheet application here
    const tTranslator* translator = nullptr;
    // Where failures the operator must see go (none: only the log).
    MessageBoxes* messageBoxes = nullptr;
    // Switch I: set up the ports, save nothing.
    bool readOnly = false;
    // Where help pages are shown (none: the desktop's opener, unwatched).
    tHelpOpener* helpOpener = nullptr;
};

// The data module as the main window's engine, posting to `poster`.
std::unique_ptr<StartupEngine> makeProgramEngine(MessagePoster& poster, const ProgramParts& parts);

}  // namespace quorix
