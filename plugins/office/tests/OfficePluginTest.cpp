// The three Office plug-ins through their real exports, against the
// stand-in Office server: identity, the calls each makes (with the host's
// progress calls in between), the options file, and the failures.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "OfficeTestFixture.h"

namespace officetest {
namespace {

const char kGif[] = "GIF89a older picture";

class OfficePlugins : public OfficeTestFixture {
protected:
    // Whether the lines appear in the trace in this order (others between).
    bool TraceHasInOrder(const Lines& wanted) const {
        Lines trace = TraceShort();
        // Counts the wanted lines met so far, matching greedily: for A, C against a trace of A, B,
        // C it goes to 1, stays, then reaches 2. An empty list always matches.
        std::size_t next = 0;
        for (const std::string& line : trace)
            if (next < wanted.size() && line == wanted[next]) ++next;
        return next == wanted.size();
    }
    // An empty trace and a destination folder holding only an older picture.
    void FreshFolders() {
        // Deleting the folder takes the scenario script with the trace, so Scenario() has to be
        // called after this, not before.
        testkit::RemoveTree(scenario_);
        testkit::RemoveTree(destination_);
        ASSERT_TRUE(CreateDirectoryA(scenario_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(destination_.c_str(), nullptr));
        ASSERT_TRUE(testkit::WriteFileBytes(destination_ + "older.gif", kGif));
    }
    // "word.opt" beside the plug-in holding these bytes; none when empty.
    static void SetWordOptions(const OfficePluginUnderTest& plugin, const std::string& bytes) {
        // Removed first, so empty bytes really leave no file; that there was none to delete is no
        // error.
        DeleteFileA((plugin.folder() + "word.opt").c_str());
        if (!bytes.empty()) {
            ASSERT_TRUE(testkit::WriteFileBytes(plugin.folder() + "word.opt", bytes));
        }
    }
    bool TraceHas(const std::string& wanted) const { return TraceHasInOrder({wanted}); }
    bool TraceRejectedNothing() const {
        for (const std::string& line : Trace())
            if (line.rfind("REJECTED", 0) == 0) return false;
        return true;
    }
};

// refused holds near misses: the extension without its dot, with a trailing space or a letter
// more, the empty text, and the plug-in's own output type.
struct IdentityCase {
    const char* plugin;
    const char* name;
    const char* version;
    Lines extensions;
    bool configurable;
    Lines refused;
};

TEST_F(OfficePlugins, IdentityAndCanConvert) {
    const IdentityCase cases[] = {
        {"cormorant.dll", "Word Plugin", "1.02", {".doc", ".rtf"}, true, {"doc", ".doc ", "", ".docx", ".txt"}},
        {"kestrel.dll", "PowerPoint Plugin", "1.03", {".ppt"}, false, {"ppt", ".pptx", "", ".rtf"}},
        {"osprey.dll", "Excel Plugin", "1.02", {".xls"}, false, {"xls", ".xlsx", "", ".csv"}},
    };
    for (const IdentityCase& row : cases) {
        SCOPED_TRACE(row.plugin);
        OfficePluginUnderTest plugin(temp_, row.plugin);
        ASSERT_TRUE(plugin.module());
        char buffer[kPluginVersionSize] = "";
        EXPECT_STREQ(plugin.Get<GetPluginNameFn>("GetPluginName")(buffer), row.name);
        EXPECT_STREQ(plugin.Get<GetPluginVersionFn>("GetPluginVersion")(buffer), row.version);
        auto canConvert = plugin.Get<CanConvertFn>("CanConvert");
        for (const std::string& extension : row.extensions) {
            std::string upper = extension;
            for (char& c : upper) c = static_cast<char>(toupper(c));
            // The low byte alone carries the answer; the bits above it are not compared.
            EXPECT_EQ(canConvert(extension.c_str()) & 0xFF, 1) << extension;
            EXPECT_EQ(canConvert(upper.c_str()) & 0xFF, 1) << upper;
        }
        for (const std::string& no : row.refused) EXPECT_EQ(canConvert(no.c_str()) & 0xFF, 0) << no;
        StringArray* list = plugin.Get<GetConversionListFn>("GetConversionList")();
        ASSERT_NE(list, nullptr);
        Lines listed;
        for (int i = 0; i < list->GetSize(); ++i) listed.push_back(list->GetAt(i));
        // The caller owns the list, so its texts are copied out before this delete.
        delete list;
        EXPECT_EQ(listed, row.extensions);
        // Get gives null for an export the plug-in lacks, so this also checks that Configure is
        // absent where there is nothing to configure.
        EXPECT_EQ(plugin.Get<ConfigureFn>("Configure") != nullptr, row.configurable);
        EXPECT_EQ(plugin.Get<GetConversionListStrFn>("GetConversionListStr"), nullptr);
    }
}

// One conversion: what the plug-in is given, what it must call, what it
// leaves in the destination folder.
struct ConversionCase {
    const char* label;
    const char* plugin;
    // These are C strings, so the bytes must hold no zero: 1 then 8 works, while a leading 0 would
    // read as no file.
    const char* wordOptions;  // bytes of "word.opt", or null for none
    std::string fileName;
    std::string input;
    // On success the message is the bare name of the output, and serves below to find the file.
    std::string message;
    // Byte order, so capitals come first: Report.final.txt stands before older.gif.
    Lines destinationFiles;  // sorted; "older.gif" is there before the conversion
    std::string output;      // the file named by the message
    // Compared whole, so an extra, missing or reordered call or progress step fails the test.
    Lines trace;
};


TEST_F(OfficePlugins, EachPluginMakesExactlyItsCalls) {
    // The traces hold choices that are easy to lose. Word reports steps 3 and 4 before a text
    // save, but step 4 after an HTML save, just before the new pictures are deleted. Excel's Open
    // returns a workbook that is released at once, hence a release right after the call and a
    // second one near the end for the active workbook. PowerPoint's count is read after Close and
    // is 0, so Quit follows.
    const ConversionCase cases[] = {
        {"Word text, a name with two dots",
         "cormorant.dll",
         nullptr,
         "Report.final.doc",
         "First line\nSecond & last\n",
         "Report.final.txt",
         {"Report.final.txt", "older.gif"},
         "First line\r\nSecond & last\r\n",
         {"create Word.Application", "progress -1/7 Report.final.doc", "progress 1/7 Report.final.doc",
          "Application.Documents", "progress 2/7 Report.final.doc",
          "Documents.Open(\"%T%src\\Report.final.doc\", 0, 1, 0, -, -, 0, -, -, -)",
          "progress 3/7 Report.final.doc", "progress 4/7 Report.final.doc",
          "Document.SaveAs(\"%T%dst\\Report.final.txt\", 2, 0, -, 0, -, 0, 0, 0, 0, 0)",
          "progress 5/7 Report.final.doc", "Document.Close(0, -, -)", "progress 6/7 Report.final.doc",
          "Application.Quit(0, -, -)", "progress 7/7 Report.final.doc", "release Document", "release Documents",
          "release Application", "end"}},
        {"Word HTML: its own picture goes, an older one stays",
         "cormorant.dll",
         "\x01\x08",
         "Report.final.doc",
         "Hello <world>\n",
         "Report.final.htm",
         {"Report.final.htm", "older.gif"},
         "<html><body>\r\n<p>Hello &lt;world&gt;</p>\r\n<p><img src=\"image001.gif\"></p>\r\n</body></html>\r\n",
         {"create Word.Application", "progress -1/7 Report.final.doc", "progress 1/7 Report.final.doc",
          "Application.Documents", "progress 2/7 Report.final.doc",
          "Documents.Open(\"%T%src\\Report.final.doc\", 0, 1, 0, -, -, 0, -, -, -)",
          "progress 3/7 Report.final.doc",
          "Document.SaveAs(\"%T%dst\\Report.final.htm\", 8, 0, -, 0, -, 0, 0, 0, 0, 0)",
          "progress 4/7 Report.final.doc", "progress 5/7 Report.final.doc", "Document.Close(0, -, -)",
          "progress 6/7 Report.final.doc", "Application.Quit(0, -, -)", "progress 7/7 Report.final.doc",
          "release Document", "release Documents", "release Application", "end"}},
        {"PowerPoint quits when no presentation is left open",
         "kestrel.dll",
         nullptr,
         "deck.ppt",
         "Title {slide}\nSecond slide\n",
         "deck.rtf",
         {"deck.rtf", "older.gif"},
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n\\pard Title \\{slide\\}\\par\r\n\\pard Second slide\\par\r\n}\r\n",
         {"create PowerPoint.Application", "progress -1/5 deck.ppt", "progress 1/5 deck.ppt",
          "Application.Presentations", "progress 2/5 deck.ppt", "Presentations.Open(\"%T%src\\deck.ppt\", 1, 0, 0)",
          "Presentation.SaveAs(\"%T%dst\\deck.rtf\", 6, 0)", "Presentation.Close()", "progress 3/5 deck.ppt",
          "Presentations.Count", "Application.Quit()", "progress 4/5 deck.ppt", "progress 5/5 deck.ppt",
          "release Presentation", "release Presentations", "release Application", "end"}},
        {"Excel saves only the sheet active on opening",
         "osprey.dll",
         nullptr,
         "Budget.xls",
         "#active 2\n#sheet One\nnot\tthis\n#sheet Two\nItem\tCost\nTea, green\t3\nSay \"hi\"\t4\n#sheet Three\nnor\tthis\n",
         "Budget.csv",
         {"Budget.csv", "older.gif"},
         "Item,Cost\r\n\"Tea, green\",3\r\n\"Say \"\"hi\"\"\",4\r\n",
         {"create Excel.Application", "progress -1/5 Budget.xls", "progress 1/5 Budget.xls", "Application.Workbooks",
          "Workbooks.Open(\"%T%src\\Budget.xls\", 0, 1, -, -, 0, 0, -, -, 0, 0, -, 0)", "release Workbook",
          "progress 2/5 Budget.xls", "Application.ActiveSheet",
          "Worksheet.SaveAs(\"%T%dst\\Budget.csv\", 6, -, 0, 0, 0, 0, -, -)", "progress 3/5 Budget.xls",
          "Application.ActiveWorkbook", "Workbook.Close(0, -, -)", "progress 4/5 Budget.xls", "Application.Quit()",
          "progress 5/5 Budget.xls", "release Worksheet", "release Workbooks", "release Workbook",
          "release Application", "end"}},
    };
    for (const ConversionCase& row : cases) {
        SCOPED_TRACE(row.label);
        ASSERT_NO_FATAL_FAILURE(FreshFolders());
        {
            // The inner block destroys the plug-in before the trace and files are read, so what
            // its teardown does is checked as well.
            OfficePluginUnderTest plugin(temp_, row.plugin);
            ASSERT_TRUE(plugin.module());
            // A null pointer must become an empty text here, since std::string cannot be made from
            // null.
            ASSERT_NO_FATAL_FAILURE(SetWordOptions(plugin, row.wordOptions ? row.wordOptions : ""));
            ASSERT_TRUE(testkit::WriteFileBytes(source_ + row.fileName, row.input));
            std::string message;
            EXPECT_EQ(plugin.Convert(source_, destination_, row.fileName, message), -1) << message;
            EXPECT_EQ(message, row.message);
        }
        EXPECT_EQ(TraceShort(), row.trace);
        EXPECT_EQ(FilesIn(destination_), row.destinationFiles);
        EXPECT_EQ(testkit::ReadFileBytes(destination_ + row.message), row.output);
        // An HTML save deletes the .gif files that came with it; this one was there before and
        // must stay.
        EXPECT_EQ(testkit::ReadFileBytes(destination_ + "older.gif"), kGif);
        EXPECT_EQ(testkit::ReadFileBytes(source_ + row.fileName), row.input);
    }
}

// One loaded plug-in serves all the rows, so the test also shows that word.opt is read again at
// each conversion and not once at loading.
TEST_F(OfficePlugins, WordOptionsChooseTheFormat) {
    struct Row {
        const char* label;
        // Built with an explicit length where there are bytes, because a leading zero would
        // otherwise end the text and turn the row into a missing file.
        std::string bytes;  // empty: no file
        const char* message;
        // Searched for in the SaveAs line: the format is the second argument and the ones after it
        // are 0 or omitted, so ", 2, " finds the format alone.
        const char* fileFormat;
    } rows[] = {
        {"missing", "", "a.txt", ", 2, "},
        {"valid HTML", std::string("\x01\x08", 2), "a.htm", ", 8, "},
        {"HTML not marked valid", std::string("\x00\x08", 2), "a.txt", ", 2, "},
        {"one byte", std::string("\x01", 1), "a.txt", ", 2, "},
    };
    OfficePluginUnderTest plugin(temp_, "cormorant.dll");
    ASSERT_TRUE(plugin.module());
    ASSERT_TRUE(testkit::WriteFileBytes(source_ + "a.doc", "text\n"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_NO_FATAL_FAILURE(SetWordOptions(plugin, row.bytes));
        // Trace() must hold this row's conversion alone, or an older SaveAs line could answer for
        // it.
        DeleteFileA((scenario_ + "trace.txt").c_str());
        std::string message;
        EXPECT_EQ(plugin.Convert(source_, destination_, "a.doc", message), -1) << message;
        EXPECT_EQ(message, row.message);
        bool saved = false;
        for (const std::string& line : Trace())
            if (line.rfind("Document.SaveAs(", 0) == 0) saved = line.find(row.fileFormat) != std::string::npos;
        EXPECT_TRUE(saved);
        DeleteFileA((destination_ + row.message).c_str());
    }
}

// How a failing conversion ends: result 1, the message, nothing left in the
// destination folder but what was there, the application told to quit.
struct FailureCase {
    const char* label;
    const char* plugin;
    std::string scenario;
    const char* wordOptions;
    std::string fileName;
    std::string message;  // "%T%" stands for the scratch folder
    Lines traceInOrder;   // a subsequence of the trace
};

TEST_F(OfficePlugins, FailuresLeaveNothingAndQuit) {
    const std::string longText(300, 'x');
    // How far a conversion got decides what cleanup is expected. A refused creation leaves no
    // application to quit. A failed Open still quits, without a document to release. PowerPoint
    // with one more presentation open closes its own, reads a count of 1 and is released without
    // Quit. With no description from the server, the message is built from the ProgID and the
    // code, here 0x800A1066.
    const FailureCase cases[] = {
        {"creation refused", "cormorant.dll", "create 0x80070005\n", nullptr, "a.doc", "Access denied.",
         {"create -> 0x80070005"}},
        {"the document cannot be opened", "cormorant.dll", "fail Open 0x800A1066 Word cannot open this file.\n",
         nullptr, "a.doc", "Word cannot open this file.",
         {"Documents.Open(\"%T%src\\a.doc\", 0, 1, 0, -, -, 0, -, -, -) -> 0x800A1066", "Application.Quit(0, -, -)",
          "release Documents", "release Application", "end"}},
        {"a description over 255 characters", "osprey.dll", "fail Open 0x800A03EC " + longText + "\n", nullptr,
         "Budget.xls", longText.substr(0, 255),
         {"Application.Quit()", "release Workbooks", "release Application", "end"}},
        {"Word's HTML save fails after writing part", "cormorant.dll",
         "fail SaveAs 0x800A1066 The disk is full.\npartial SaveAs\n", "\x01\x08", "a.doc", "The disk is full.",
         {"Document.SaveAs(\"%T%dst\\a.htm\", 8, 0, -, 0, -, 0, 0, 0, 0, 0) -> 0x800A1066",
          "Application.Quit(0, -, -)", "release Document", "release Documents", "release Application", "end"}},
        {"Excel's save fails after writing part", "osprey.dll",
         "fail SaveAs 0x800A03EC Cannot access Budget.csv.\npartial SaveAs\n", nullptr, "Budget.xls",
         "Cannot access Budget.csv.", {"Application.Quit()", "end"}},
        {"PowerPoint's save fails: the presentation is closed, then PowerPoint quits", "kestrel.dll",
         "fail SaveAs 0x80004005 PowerPoint could not save.\npartial SaveAs\n", nullptr, "deck.ppt",
         "PowerPoint could not save.",
         {"Presentation.Close()", "Presentations.Count", "Application.Quit()", "end"}},
        {"PowerPoint's save fails while it shows another presentation", "kestrel.dll",
         "fail SaveAs 0x80004005 PowerPoint could not save.\npresentations 1\n", nullptr, "deck.ppt",
         "PowerPoint could not save.",
         {"Presentation.Close()", "Presentations.Count", "released without Quit"}},
        {"a failure without any text", "kestrel.dll", "fail Open 0x800A1066\n", nullptr, "deck.ppt",
         "ERROR: PowerPoint.Application call failed (0x800A1066)", {"Application.Quit()", "end"}},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.label);
        ASSERT_NO_FATAL_FAILURE(FreshFolders());
        Scenario(row.scenario);
        OfficePluginUnderTest plugin(temp_, row.plugin);
        ASSERT_TRUE(plugin.module());
        ASSERT_NO_FATAL_FAILURE(SetWordOptions(plugin, row.wordOptions ? row.wordOptions : ""));
        ASSERT_TRUE(testkit::WriteFileBytes(source_ + row.fileName, "#sheet One\na\tb\n"));
        std::string message;
        EXPECT_EQ(plugin.Convert(source_, destination_, row.fileName, message), 1);
        EXPECT_EQ(message, row.message);
        EXPECT_EQ(FilesIn(destination_), Lines{"older.gif"});
        EXPECT_TRUE(TraceHasInOrder(row.traceInOrder)) << testing::PrintToString(TraceShort());
        EXPECT_TRUE(TraceRejectedNothing());
    }
}

// The counterpart of the failures with "partial SaveAs": here the save fails without writing, so
// a.txt is still the older file and must not be deleted as leftover output. Deleting whatever
// bears the output name after a failure would break this.
TEST_F(OfficePlugins, AFailedSaveLeavesAnOlderOutputAlone) {
    Scenario("fail SaveAs 0x800A1066 The file is in use.\n");
    OfficePluginUnderTest plugin(temp_, "cormorant.dll");
    ASSERT_TRUE(plugin.module());
    ASSERT_TRUE(testkit::WriteFileBytes(source_ + "a.doc", "new\n"));
    ASSERT_TRUE(testkit::WriteFileBytes(destination_ + "a.txt", "kept"));
    std::string message;
    EXPECT_EQ(plugin.Convert(source_, destination_, "a.doc", message), 1);
    EXPECT_EQ(message, "The file is in use.");
    EXPECT_EQ(testkit::ReadFileBytes(destination_ + "a.txt"), "kept");
}

// The scenario counts one presentation besides the converted one, so after Close the plug-in reads
// 1 and skips Quit. That is no failure: the result is still -1 and step 4 is still reported.
TEST_F(OfficePlugins, PowerPointShowingAnotherPresentationKeepsRunning) {
    Scenario("presentations 1\n");
    OfficePluginUnderTest plugin(temp_, "kestrel.dll");
    ASSERT_TRUE(plugin.module());
    ASSERT_TRUE(testkit::WriteFileBytes(source_ + "deck.ppt", "slide\n"));
    std::string message;
    EXPECT_EQ(plugin.Convert(source_, destination_, "deck.ppt", message), -1) << message;
    EXPECT_EQ(message, "deck.rtf");
    EXPECT_FALSE(TraceHas("Application.Quit()"));
    EXPECT_TRUE(TraceHasInOrder({"Presentation.Close()", "Presentations.Count", "progress 4/5 deck.ppt",
                                 "release Presentation", "release Presentations", "release Application",
                                 "released without Quit"}));
    EXPECT_TRUE(TraceRejectedNothing());
}

// These conversions end before an application exists, so the trace and the destination folder must
// both be empty.
TEST_F(OfficePlugins, RefusedBeforeTheApplicationStarts) {
    // A folder name of 250 characters under the scratch folder takes the full path past 259; the
    // test does not create it, as the length is refused first.
    const std::string longFolder = temp_ / (std::string(250, 'f') + "\\");
    // Whichever of the codes the system gives on the way, with its text or,
    // where the system has none, the code.
    auto systemText = [](const char* progId, std::initializer_list<HRESULT> codes) {
        Lines texts;
        for (HRESULT code : codes) {
            char* text = nullptr;
            // With ALLOCATE_BUFFER the parameter receives the address of a buffer the system
            // allocates, hence the cast; it stays null when there is no text for the code, and
            // otherwise goes back through LocalFree after the copy.
            FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
            std::string found = text ? text : "";
            if (text) LocalFree(text);
            while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
            char fallback[96];
            // The wording the plug-in uses itself when the system has no text; for
            // CO_E_NOTINITIALIZED it gives "ERROR: Excel.Application call failed (0x800401F0)".
            std::snprintf(fallback, sizeof fallback, "ERROR: %s call failed (0x%08lX)", progId,
                          static_cast<unsigned long>(code));
            texts.push_back(found.empty() ? fallback : found);
        }
        return texts;
    };
    // Without COM, Word and Excel differ: Word requires OLE to start and reports a fixed text,
    // while Excel ignores that result and fails at a later step, with the system's text for the
    // code. More than one code is accepted there, as which call fails first depends on the system.
    struct Row {
        const char* label;
        const char* plugin;
        std::string source;
        bool withCom;
        bool registered;
        Lines messages;  // any one of them
    } rows[] = {
        {"a path over 259 characters, cut to the message buffer", "osprey.dll", longFolder, true, true,
         {("ERROR: path too long: " + longFolder + "Budget.xls").substr(0, 255)}},
        {"Word on a thread without COM", "cormorant.dll", source_, false, true, {"Unable to initialize OLE"}},
        {"Excel on a thread without COM", "osprey.dll", source_, false, true,
         systemText("Excel.Application", {CO_E_NOTINITIALIZED, CO_E_CLASSSTRING})},
        {"PowerPoint not installed", "kestrel.dll", source_, true, false,
         systemText("PowerPoint.Application", {CO_E_CLASSSTRING, REGDB_E_CLASSNOTREG})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // With no registration the ProgID lookup fails, as on a machine without the application.
        if (!row.registered) OfficeSimRegistration::Remove();
        OfficePluginUnderTest plugin(temp_, row.plugin);
        ASSERT_TRUE(plugin.module());
        std::string message;
        int result = 0;
        auto convert = [&] { result = plugin.Convert(row.source, destination_, "Budget.xls", message); };
        if (row.withCom) {
            convert();
        } else {
            // COM is initialised per thread, so a new thread is one without it. The join lets the
            // lambda's references outlive the thread and has the result written before it is read.
            std::thread(convert).join();
        }
        EXPECT_EQ(result, 1);
        EXPECT_NE(std::find(row.messages.begin(), row.messages.end(), message), row.messages.end()) << message;
        EXPECT_TRUE(FilesIn(destination_).empty());
        EXPECT_TRUE(Trace().empty());
        registration_ = std::make_unique<OfficeSimRegistration>(scenario_);
    }
}

}  // namespace
}  // namespace officetest
