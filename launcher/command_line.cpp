#include "launcher/command_line.h"

#include "demos/demo_index.h"
#include "launcher/option_docs.h"
#include "launcher/option_table.h"
#include "launcher/resources.h"
#include "music/tag_report.h"
#include "music/track_scan_report.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/wide.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The exit status that kUsageEnd documents for a usage error, so the number and that text have to
// change together.
constexpr int kUsageError = 2;

// Answer prints this, then the option list from OptionsHelp, then kUsageEnd. Options are therefore
// described in their table and not in either text.
const char kUsageStart[] = "Usage: quillory [options]\n"
                           "With no options the launcher fills the screen, runs Demo32 and ends.\n"
                           "\n";

const char kUsageEnd[] =
    "\n"
    "In the launcher window (--interactive):\n"
    "  click a button        run its demo (press and release on the button; drag off to cancel)\n"
    "  Tab, arrows           move the focus over the enabled buttons\n"
    "  digits                type a demo's number to focus it\n"
    "  Return, Space         run the focused demo\n"
    "  Left                  run Demo30\n"
    "  Esc                   during a demo: stop it; in the launcher: end the program\n"
    "  window close button   end the program, also during a demo\n"
    "  any key or click      after a demo's last frame: back to the launcher\n"
    "\n"
    "Files: star.bmp and 002.jpg, which Demo32 reads beside the program, and the folder\n"
    "\"SD Card\" standing for \\SD Card are each taken from the first of these folders\n"
    "that holds them: the program's folder; ../share/quillory from it;\n"
    "$XDG_DATA_HOME/quillory (~/.local/share/quillory); each $XDG_DATA_DIRS/quillory\n"
    "(/usr/local/share/quillory, /usr/share/quillory). --storage-card, else\n"
    "$QUILLORY_STORAGE_CARD, chooses the card instead.\n"
    "Exit status: 0 done; 1 a file, folder or display could not be used, or --validate\n"
    "found a demo off its references; 2 usage error.\n"
    "See quillory(1) for more.\n";

// The whole text must be a decimal number that fits an int. "07" gives 7 and "-3" gives -3, but
// "", "+7", " 7" and "7x" all fail. After a failure `value` may still have changed: "7x" leaves 7
// in it.
bool ParseInt(std::string_view text, int& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Splits at the first lowercase x, so "800x600" gives 800 and 600, while "800x600x2" fails because
// "600x2" is no number. On failure width and height may already be written.
bool ParseScreen(std::string_view text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) &&
           width > 0 && height > 0;
}

constexpr int kLargestScreenSide = 16384;
// The most --jobs takes; the option's texts in option_table.h name it too.
constexpr int kMostJobs = 1024;

// The smallest screen that shows every one of the launcher's buttons whole.
void LeastScreen(int& width, int& height) {
    // Takes the furthest right edge and the furthest bottom edge over all items, which may belong
    // to different items. The limit for --screen thus follows the dialog's layout without a number
    // to maintain.
    width = height = 0;
    for (int i = 0; i < g_launcherDialog.itemCount; ++i) {
        const DialogItemTemplate& item = g_launcherDialog.items[i];
        width = std::max(width, DialogUnitsToPixelsX(item.x + item.cx));
        height = std::max(height, DialogUnitsToPixelsY(item.y + item.cy));
    }
}

// Reads a comma-separated list of frame numbers from 0 and the word "last": "10,last,20" appends
// 10 and 20 to frames and sets last. Order and repeats are kept. Items before a bad one have
// already been stored when it returns false.
bool ParseFrames(std::string_view text, CaptureSettings& capture) {
    if (text.empty())
        return false;
    while (!text.empty()) {
        auto comma = text.find(',');
        // Without a comma, find gives npos and substr takes all that remains, so the final item
        // needs no case of its own.
        std::string_view item = text.substr(0, comma);
        int frame = 0;
        if (item == "last")
            capture.last = true;
        else if (ParseInt(item, frame) && frame >= 0)
            capture.frames.push_back(frame);
        else
            return false;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        // A trailing comma, as in "10,", has to be caught here: the loop would otherwise end on
        // the empty text and report success. An empty item in the middle fails in ParseInt.
        if (text.empty())
            return false;
    }
    return true;
}

void PrintDemoList(bool verbose) {
    for (const Demo* demo : g_demos) {
        std::printf("%02d  %s\n", demo->number, demo->description);
        if (verbose)
            std::printf("    exercises: %s\n", demo->features);
    }
}

// The ending in any case, as files are named.
bool EndsWith(std::string_view text, std::string_view ending) {
    // Keeps the subtraction of the sizes below from wrapping round when the text is shorter than
    // the ending.
    if (text.size() < ending.size())
        return false;
    // Only the text is lowered, so `ending` must be given in lower case. The cast matters for
    // bytes above 127, which could be negative as char and are then not valid for tolower.
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - ending.size() + i])) !=
            ending[i])
            return false;
    return true;
}

// Compares by name and not by record, because needsBeside and notWith in the table refer to other
// options by name.
bool IsGiven(const CommandLine& line, std::string_view name) {
    return std::ranges::any_of(line.given,
                               [&](const OptionRecord* option) { return option->name == name; });
}

std::string Needs(const OptionRecord& option) {
    return std::string(option.name) + " needs " + option.needs;
}

// The option's value as a whole number from `least` to `most`; else what it needs, as the error.
bool TakeNumber(const OptionRecord& option, const std::string& value, int least, int most,
                int& number, std::string& error) {
    if (ParseInt(value, number) && number >= least && number <= most)
        return true;
    error = Needs(option);
    return false;
}

// Takes the option with one of its values (none for an option without); false with the usage
// error when the value is wrong.
bool Take(const OptionRecord& option, const std::string& value, CommandLine& line,
          std::string& error) {
    switch (option.id) {
    case OptionId::Demo: {
        int number = 0;
        if (!ParseInt(value, number) || number < 1 || number > kDemoCount) {
            error = "no demo " + value + "; demos are 1 to 33";
            return false;
        }
        line.launch.demos.push_back(number);
        return true;
    }
    case OptionId::Interactive:
        line.launch.interactive = true;
        return true;
    case OptionId::EnableAll:
        line.enableAll = true;
        return true;
    case OptionId::Headless:
        line.headless = true;
        line.windowSystem = "headless";
        return true;
    case OptionId::WindowSystem:
        // The names the platform's StartWindowSystem takes, checked here without loading it.
        if (value != "wayland" && value != "x11" && value != "headless") {
            error = "no window system " + value + "; give " + option.needs;
            return false;
        }
        line.windowSystem = value;
        line.headless = value == "headless";
        return true;
    case OptionId::Frames: {
        int frames = 0;
        if (!ParseInt(value, frames) || frames < 1) {
            error = Needs(option);
            return false;
        }
        line.frames = frames;
        return true;
    }
    case OptionId::NoSleep:
        line.virtualClock = true;
        return true;
    case OptionId::ServeRuns:
        line.launch.serveRuns = true;
        return true;
    case OptionId::EglConfig: {
        std::string_view rest = value;
        line.eglConfig.clear();
        for (bool more = true; more;) {
            std::size_t comma = rest.find(',');
            int size = 0;
            if (!ParseInt(rest.substr(0, comma), size) || size < 0) {
                error = Needs(option);
                return false;
            }
            line.eglConfig.push_back(size);
            more = comma != std::string_view::npos;
            rest = more ? rest.substr(comma + 1) : rest;
        }
        if (line.eglConfig.size() != 6) {
            error = Needs(option);
            return false;
        }
        return true;
    }
    case OptionId::Screen: {
        if (!ParseScreen(value, line.screenWidth, line.screenHeight)) {
            error = Needs(option);
            return false;
        }
        int leastWidth = 0, leastHeight = 0;
        LeastScreen(leastWidth, leastHeight);
        if (line.screenWidth < leastWidth || line.screenHeight < leastHeight ||
            line.screenWidth > kLargestScreenSide || line.screenHeight > kLargestScreenSide) {
            error = "--screen " + value + " cannot be: the screen must be at least " +
                    std::to_string(leastWidth) + "x" + std::to_string(leastHeight) +
                    " to hold the launcher's buttons, and at most " +
                    std::to_string(kLargestScreenSide) + " a side";
            return false;
        }
        return true;
    }
    case OptionId::StorageCard: {
        std::error_code failure;
        if (!std::filesystem::is_directory(value, failure)) {
            error = "--storage-card " + value +
                    ": no such folder; give the folder that stands for the card";
            return false;
        }
        SetStorageCardFolder(value);
        return true;
    }
    case OptionId::Music:
        line.musicFolder = value;
        return true;
    case OptionId::Codepage: {
        int codePage = 0;
        if (!ParseInt(value, codePage) || codePage <= 0) {
            error = Needs(option);
            return false;
        }
        if (!SetAnsiCodePage(codePage)) {
            error = "code page " + value + " is not known here";
            return false;
        }
        return true;
    }
    case OptionId::Capture:
        line.capture.folder = value;
        return true;
    case OptionId::CaptureFrames:
        if (!ParseFrames(value, line.capture)) {
            error = Needs(option);
            return false;
        }
        return true;
    case OptionId::Report:
        if (!EndsWith(value, ".json") && !EndsWith(value, ".csv")) {
            error = Needs(option);
            return false;
        }
        line.measuring.report = value;
        return true;
    case OptionId::Tag:
        line.tagFiles.push_back(value);
        return true;
    case OptionId::Scan:
        line.scanFolder = value;
        return true;
    case OptionId::Gallery:
        if (!EndsWith(value, ".png")) {
            error = Needs(option);
            return false;
        }
        line.measuring.gallery = value;
        return true;
    case OptionId::Validate:
        line.measuring.validate = true;
        return true;
    case OptionId::References:
        line.measuring.references = value;
        return true;
    case OptionId::Results:
        line.measuring.results = value;
        return true;
    case OptionId::Expect:
        line.measuring.expect.push_back(value);
        return true;
    case OptionId::Flakes:
        line.measuring.flakes.push_back(value);
        return true;
    case OptionId::Skips:
        line.measuring.skips.push_back(value);
        return true;
    case OptionId::ResultsFailures:
        return TakeNumber(option, value, 0, 100000, line.measuring.resultsFailures, error);
    case OptionId::FlakeRetries:
        return TakeNumber(option, value, 0, 10, line.measuring.flakeRetries, error);
    case OptionId::Fraction:
        return TakeNumber(option, value, 1, kDemoCount, line.measuring.fraction, error);
    case OptionId::FractionStart:
        return TakeNumber(option, value, 1, kDemoCount, line.measuring.fractionStart, error);
    case OptionId::Jobs:
        return TakeNumber(option, value, 1, kMostJobs, line.measuring.jobs, error);
    case OptionId::Timeout:
        return TakeNumber(option, value, 1, 86400, line.measuring.timeout, error);
    case OptionId::Verbose:
        line.verbose = true;
        return true;
    case OptionId::MakeReferences:
        line.measuring.makeReferences = value;
        return true;
    case OptionId::List:
    case OptionId::Help:
    case OptionId::Version:
        return true;
    }
    return true;
}

// Every answer other than the version prints the full help. Both return 0, which ends the program
// as a success.
int Answer(const OptionRecord& option) {
    if (option.id == OptionId::Version) {
        const WORD* v = g_versionInfo.productVersion;
        std::printf("quillory %u.%u.%u.%u\n", v[0], v[1], v[2], v[3]);
    } else {
        std::fputs(kUsageStart, stdout);
        std::fputs(OptionsHelp().c_str(), stdout);
        std::fputs(kUsageEnd, stdout);
    }
    return 0;
}

// The option whose run is `runs`, to name it.
const char* CommandName(unsigned runs) {
    for (const OptionRecord& option : kOptionTable)
        if (option.kind == OptionKind::Command && option.runs == runs)
            return option.name;
    // Reached when `runs` combines several commands' bits: the comparison above is for equality,
    // so a mask joining two commands matches neither of them.
    return "another command";
}

// What the options say together: one command at most, each option where it means something.
// Empty when they go together.
std::string Clash(const CommandLine& line) {
    unsigned run = line.command ? line.command->runs : kLauncherRun;
    for (const OptionRecord* option : line.given) {
        std::string name = option->name;
        if (option->kind == OptionKind::Setting && !(option->runs & run)) {
            if (!(option->runs & kLauncherRun))
                return name + " goes with " + CommandName(option->runs);
            return name + " does not go with " + line.command->name;
        }
        if (option->needsBeside && !IsGiven(line, option->needsBeside))
            return name + " goes with " + option->needsBeside;
        for (std::string_view other : NameList(option->notWith))
            if (IsGiven(line, other))
                return name + " does not go with " + std::string(other);
    }
    if (line.measuring.fractionStart > line.measuring.fraction)
        return "--fraction-start " + std::to_string(line.measuring.fractionStart) +
               " is beyond --fraction " + std::to_string(line.measuring.fraction) +
               "; give a start from 1 to " + std::to_string(line.measuring.fraction);
    return "";
}

} // namespace

int UsageError(const std::string& message) {
    // The message may quote what was typed, whatever bytes it holds.
    return PrintableUsageError(EscapeControls(message));
}

int PrintableUsageError(const std::string& message) {
    std::fprintf(stderr, "quillory: %s (try --help)\n", message.c_str());
    return kUsageError;
}

// Stops at the first error or answer and returns its status, leaving `line` partly filled; its
// contents count only after kGoOn.
int ReadCommandLine(int argc, char** argv, CommandLine& line) {
    std::string error;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const OptionRecord* option = FindOption(arg);
        if (!option)
            return UsageError(arg.starts_with("-") ? "unknown option " + arg
                                                   : arg + " is not an option");
        // Answers at once, so words after it are not looked at and earlier options are not checked
        // against each other. An error in an earlier word still comes first.
        if (option->kind == OptionKind::Answer)
            return Answer(*option);
        if (option->kind == OptionKind::Command) {
            // Repeating the same command passes this test; only a different second command is
            // refused.
            if (line.command && line.command != option)
                return UsageError(std::string(line.command->name) + " and " + option->name +
                                  " do not go together");
            line.command = option;
        }
        // Must be asked before the option is added to `given`, or every option would look
        // repeated. A repeated option without an argument is accepted and simply taken again.
        bool again = IsGiven(line, option->name);
        if (again && option->argument && !option->repeatable)
            return UsageError(arg + " is given twice; give it once");
        if (!again)
            line.given.push_back(option);
        if (!option->argument) {
            if (!Take(*option, {}, line, error))
                return UsageError(error);
            continue;
        }
        // A value never begins with "--": a missing one is said so, not taken from the next
        // option.
        bool many = std::string_view(option->argument).ends_with("...");
        int taken = 0;
        // An argument text ending in "..." collects words up to the next one starting with "--";
        // any other option takes one word, and an empty word counts as missing. A single dash does
        // not stop it: "-1" is taken as a value and left to Take to judge.
        while (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--") &&
               (many || (taken == 0 && *argv[i + 1]))) {
            std::string value = argv[++i];
            ++taken;
            if (!Take(*option, value, line, error))
                return UsageError(error);
            // Each accepted value is passed on with its own copy of the option: the values 5 and 7
            // after one option become option, 5, option, 7.
            if (option->forwarded)
                line.forwarded.insert(line.forwarded.end(), {arg, value});
        }
        if (taken == 0)
            return UsageError(Needs(*option));
    }
    // Checked only after all words are read, so the order in which options are typed does not
    // decide whether they go together.
    if (std::string clash = Clash(line); !clash.empty())
        return UsageError(clash);
    // Validation gathers its runs' JSON records; it does not turn them into CSV.
    if (line.measuring.validate && !line.measuring.report.empty() &&
        !EndsWith(line.measuring.report, ".json"))
        return UsageError("--report with --validate needs a file ending in .json");
    // kGoOn has to differ from 0, which Answer returns to stop after printing, and from
    // kUsageError.
    return kGoOn;
}

int RunCommandLine(int argc, char** argv, GraphicalRun graphical) {
    // The command line says all of how this run starts, whatever an earlier call in the same
    // process asked for.
    SetStorageCardFolder({});
    // Both resets have to precede ReadCommandLine: Take sets the same two things, and a later
    // reset would undo the options.
    ResetAnsiCodePage();
    CommandLine line;
    if (int status = ReadCommandLine(argc, argv, line); status != kGoOn)
        return status;
    // The three commands handled here return before the environment variable is looked at, so a
    // wrong folder in it does not stop them.
    if (line.command && line.command->id == OptionId::List) {
        PrintDemoList(line.verbose);
        return 0;
    }
    if (line.command && line.command->id == OptionId::Tag)
        return RunTagCommand(line.tagFiles);
    if (line.command && line.command->id == OptionId::Scan)
        return RunScanCommand(line.scanFolder);
    // The variable is taken as the option is, when the option does not say otherwise.
    if (const char* card = std::getenv("QUILLORY_STORAGE_CARD");
        card && *card && !IsGiven(line, "--storage-card")) {
        // An unset or empty variable does not get this far, nor does one that --storage-card
        // overrides.
        std::error_code failure;
        if (!std::filesystem::is_directory(card, failure))
            return UsageError(std::string("QUILLORY_STORAGE_CARD=") + card +
                              ": no such folder; set it to the folder that stands for the card, "
                              "or unset it");
    }
    // The callback gets the untouched arguments beside the parsed line, and its result becomes the
    // exit status. line.command may be null here, which stands for a launcher run.
    return graphical(argc, argv, line);
}
