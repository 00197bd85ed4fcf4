// Every option of the command line, described once: the parser, --help, the README's option
// table and the manual page's OPTIONS section are all made from this table
// (launcher/option_docs.h; tools/update_docs.sh rewrites the README).
//
// Texts are written in a small markup: `code` for what is typed (bold on the manual page),
// *name* for a value to be filled in (italic on the manual page). `help` is one sentence for
// --help and the README; `manual` is the manual page's entry, one sentence a line.
//
// A new option: its record here, its case in Take (launcher/command_line.cpp), then
// tools/update_docs.sh for the README.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

enum class OptionId {
    Demo,
    Interactive,
    EnableAll,
    Headless,
    WindowSystem,
    Screen,
    StorageCard,
    Music,
    Codepage,
    Capture,
    CaptureFrames,
    Frames,
    NoSleep,
    Report,
    Tag,
    Scan,
    List,
    Verbose,
    Gallery,
    Validate,
    References,
    Results,
    ResultsFailures,
    Expect,
    Flakes,
    Skips,
    FlakeRetries,
    Fraction,
    FractionStart,
    Jobs,
    Timeout,
    MakeReferences,
    ServeRuns,
    EglConfig,
    Help,
    Version,
};

// What one run of the program does: start the launcher, or one of the commands in its place.
enum RunKind : unsigned {
    // One bit for each kind of run, so that a record's runs can hold a set and Partners can test
    // two sets for overlap with a single &. The enum is unscoped so that its values combine with |
    // into a plain unsigned without casts.
    kLauncherRun = 1u << 0,
    kTagRun = 1u << 1,
    kScanRun = 1u << 2,
    kListRun = 1u << 3,
    // This bit and the next two make up kFreshRuns: 16 + 32 + 64 = 112. A further command that
    // renders in fresh runs needs its bit added there as well, or the settings that give
    // kFreshRuns as their runs would not count as going with it.
    kGalleryRun = 1u << 4,
    kValidateRun = 1u << 5,
    kMakeReferencesRun = 1u << 6,
};
// The commands that render each demo in a fresh run of the program.
constexpr unsigned kFreshRuns = kGalleryRun | kValidateRun | kMakeReferencesRun;

// Decides how the texts treat an option: Rules gathers the commands and the answers into a
// sentence each, and Partners describes a command by the settings it goes with, but other options
// by their conflicts.
enum class OptionKind {
    // Partners offers only settings as companions of a command, so one command is never listed as
    // going with another.
    Setting, // shapes the runs in `runs`
    // Such a record has a single bit in runs. Partners returns early for a command and never reads
    // its notWith, so a conflict written there would not reach the manual.
    Command, // chooses the run `runs` in place of the launcher; one command at a time
    Answer,  // printed at once; nothing after it is looked at
};

// An aggregate of constants: the pointers refer to string literals, so the table needs no
// construction at run time and nothing here is owned. The records use designated initializers,
// which must follow the order of declaration; moving a field means reordering every record that
// sets both it and a field it passes.
struct OptionRecord {
    OptionId id;
    // Written with its leading hyphens, as FindOption compares the whole text. It must hold no
    // space, because the lists in notWith and needsBeside are split at spaces, and it must be
    // unique, because a lookup stops at the first match.
    const char* name;
    // The value as usage texts name it; null for an option without one. Ending in "..." it
    // takes every following argument that does not begin with "--".
    const char* argument = nullptr;
    // Required wherever argument is set: the static_assert below stops the build otherwise.
    const char* needs = nullptr; // what a missing value is said to need
    // Defaults to the common case; a record that leaves it out is a setting, even if its runs name
    // only a command, as with --jobs.
    OptionKind kind = OptionKind::Setting;
    // A set of RunKind bits. For --storage-card it is 1 + 112 + 4 = 117: the launcher, the three
    // fresh-run commands and the scan. The default leaves only the launcher, so a setting meant
    // for a command has to say so, or Partners omits it from that command's entry.
    unsigned runs = kLauncherRun;
    // Given once, unless repeatable (each value adds to the earlier ones). An option without a
    // value may always be repeated, to no further effect.
    bool repeatable = false;
    // In the table, each option with this set also has kFreshRuns in its runs. The reverse does
    // not hold: --demo, --headless and --window-system belong to those runs but are not marked.
    bool forwarded = false;            // the fresh runs of kFreshRuns are given it too
    // One direction is enough for the record, but the manual's sentence then appears under this
    // option only. Names are separated by exactly one space. Partners prints each name it finds,
    // without looking at hidden.
    const char* notWith = nullptr;     // options it conflicts with, separated by spaces
    // Checked by the same AreOptions as notWith, so a misspelt name stops the build. The manual's
    // sentence on partners does not use it; the option's own text has to state the need.
    const char* needsBeside = nullptr; // an option it means nothing without
    // Must stay on one line: OptionsReadme puts it in a table cell, and Render passes a newline
    // through in Markdown, which would end the row. A pipe is escaped there, so it may be used.
    // Marks must come in pairs, since each one only toggles the style.
    const char* help = "";
    // Ends without a newline, because OptionsManual adds one before the sentence from Partners. A
    // line may begin with a period or an apostrophe: Render guards it from being read as a roff
    // request.
    const char* manual = "";
    // Between the program's own processes, and in none of the texts for readers.
    bool hidden = false;
};

inline constexpr OptionRecord kOptionTable[] = {
    {.id = OptionId::Demo,
     .name = "--demo",
     .argument = "N",
     .needs = "a demo number, 1 to 33",
     .runs = kLauncherRun | kFreshRuns,
     .repeatable = true,
     .help = "run demo N (1-33) in place of the start-up demo; repeatable, in the order given; "
             "then the launcher ends as usual",
     .manual = "Run demo *N* (1 to 33) in place of the start-up demo, then end as usual.\n"
               "Repeatable: the demos run in the order given.\n"
               "With `--gallery`, `--validate` or `--make-references`: the demos they render, "
               "in place of every built demo."},
    {.id = OptionId::Interactive,
     .name = "--interactive",
     .notWith = "--headless --demo",
     .help = "no start-up demo: show the launcher and wait for input (needs a display)",
     .manual = "No start-up demo: show the launcher and wait for input (see `CONTROLS`).\n"
               "Needs a display: without one it is a usage error."},
    {.id = OptionId::EnableAll,
     .name = "--enable-all",
     .help = "create all 33 buttons enabled (else only Demo32 can be clicked)",
     .manual = "Create all 33 buttons enabled; otherwise only `Demo32` can be clicked."},
    {.id = OptionId::Headless,
     .name = "--headless",
     .runs = kLauncherRun | kFreshRuns,
     .help = "render off screen even when a display is available",
     .manual = "Render off screen even when a display is available.\n"
               "The gallery and the references are always rendered off screen."},
    {.id = OptionId::WindowSystem,
     .name = "--window-system",
     .argument = "NAME",
     .needs = "wayland, x11 or headless",
     .runs = kLauncherRun | kFreshRuns,
     .notWith = "--headless",
     .help = "draw through this window system: wayland, x11 or headless (else Wayland when "
             "WAYLAND_DISPLAY answers, X11 when DISPLAY does, else off screen)",
     .manual = "Draw through this window system: `wayland`, `x11` or `headless` (the same as "
               "`--headless`).\n"
               "Without it: a Wayland compositor when `WAYLAND_DISPLAY` is set and answers, else "
               "the X server of `DISPLAY`, else off screen.\n"
               "A window system named here that cannot be reached is an error (status 1); "
               "`--validate` runs its demos there too."},
    {.id = OptionId::Screen,
     .name = "--screen",
     .argument = "WxH",
     .needs = "a size such as 800x480",
     .runs = kLauncherRun | kFreshRuns,
     .forwarded = true,
     .help = "the screen size the launcher sees, and so the size of its window (default 800x480)",
     .manual = "The screen size the launcher sees, and so the size of its window (default "
               "800x480; at least 480x214, which holds the launcher's buttons, and at most 16384 "
               "a side)."},
    {.id = OptionId::StorageCard,
     .name = "--storage-card",
     .argument = "DIR",
     .needs = "a folder",
     .runs = kLauncherRun | kFreshRuns | kScanRun,
     .forwarded = true,
     .help = "host folder that stands for `\\SD Card` (else `$QUILLORY_STORAGE_CARD`, else the "
             "sample card `SD Card` where the program's data is found)",
     .manual = "The host folder that stands for the storage card `\\SD Card`; see `FILES`.\n"
               "A folder that does not exist is a usage error."},
    {.id = OptionId::Music,
     .name = "--music",
     .argument = "DIR",
     .needs = "a folder",
     .runs = kLauncherRun | kFreshRuns,
     .forwarded = true,
     .help = "the folder of music the cover demos 29 and 30 read, with its sub-folders, in "
             "place of the card's music folder",
     .manual = "The folder of music files that the cover demos `Demo29` and `Demo30` read, with "
               "its sub-folders, in place of the storage card's music folder.\n"
               "A folder that does not exist is a usage error; one without music files is "
               "reported on standard error, and the demos still run."},
    {.id = OptionId::Codepage,
     .name = "--codepage",
     .argument = "N",
     .needs = "a code page number such as 949",
     .runs = kLauncherRun | kFreshRuns | kTagRun | kScanRun,
     .forwarded = true,
     .help = "the code page of single-byte text in tags, and of file names that are not UTF-8 "
             "(default 949)",
     .manual = "The code page of single-byte text in tags (default 949, Korean).\n"
               "`--scan` shows in it the file names that are not UTF-8."},
    {.id = OptionId::Capture,
     .name = "--capture",
     .argument = "DIR",
     .needs = "a folder",
     .help = "save presented frames as `DIR/demoNN-FFFF.png` (a demo's second run on one "
             "command line: `demoNN.2-FFFF.png`)",
     .manual = "Save presented frames as `DIR/demoNN-FFFF.png`, *NN* the demo's number and "
               "*FFFF* the frame of that run counted from 0; a demo's second and later runs on "
               "one command line are saved as `DIR/demoNN.K-FFFF.png`.\n"
               "Each capture is an 8-bit RGB PNG, top row first as seen on screen.\n"
               "The folder is made when missing."},
    {.id = OptionId::CaptureFrames,
     .name = "--capture-frames",
     .argument = "LIST",
     .needs = "frame numbers from 0 to 2147483647 or last, such as 0,64,last",
     .needsBeside = "--capture",
     .help = "with `--capture`: only these frames, e.g. `0,64,last`; a frame a run never "
             "presents is reported on standard error",
     .manual = "With `--capture`: save only these frames, a comma list of frame numbers where "
               "`last` stands for a run's last frame, e.g. `0,64,last`.\n"
               "A frame asked for that a run never presents is reported on standard error."},
    {.id = OptionId::Frames,
     .name = "--frames",
     .argument = "N",
     .needs = "a number of frames, 1 to 2147483647",
     .help = "end each demo run after its first N frames (a run that has fewer ends as usual)",
     .manual = "End each demo run once its first *N* frames are presented, as a stop would; a "
               "run of fewer frames ends as usual.\n"
               "The gallery and validation run each demo only as far as the frames they show."},
    {.id = OptionId::NoSleep,
     .name = "--no-sleep",
     .runs = kLauncherRun | kFreshRuns,
     .help = "virtual clock: no waiting between frames, and the same frames every run",
     .manual = "Virtual clock: no waiting between frames, and the same frames every run, off "
               "screen or in a window.\n"
               "The gallery, validation and the references always use it."},
    {.id = OptionId::Report,
     .name = "--report",
     .argument = "FILE",
     .needs = "a file ending in .json or .csv",
     .runs = kLauncherRun | kValidateRun,
     .help = "write each demo run's frame times, frames per second and GL driver to FILE "
             "(`.json` or `.csv`) when the program ends",
     .manual =
         "When the program ends, write one record per demo run to *FILE* as JSON (an array of "
         "objects) or CSV (a header line, then a line a run), by its ending (`.json`, `.csv`): "
         "demo, run, frames, wall_ms, first_frame_ms (set-up and the first frame), "
         "frame_ms_min, frame_ms_median, frame_ms_p95, frame_ms_max (the frames after the "
         "first, each timed once the GL has finished it), fps, gl_renderer, gl_version, "
         "screen_width, screen_height, clock (real or virtual), surface (x11, wayland "
         "or offscreen), egl_config (the EGL configuration drawn with: id, red, green, blue, "
         "alpha, depth and stencil sizes, and the surface types it offers; in CSV one field of "
         "*name*=*value* pairs), stopped (the run ended before its last frame) and interrupted "
         "(the program ended during the run: a signal, the display lost, a frame that could not "
         "be saved); in JSON also frame_ms, every frame's time in order.\n"
         "With `--validate`: the records of validation's own runs, as JSON.\n"
         "The file appears whole or not at all.\n"
         "With the real clock a frame's time includes the demo's pause; add `--no-sleep` to "
         "time the drawing alone."},
    {.id = OptionId::Tag,
     .name = "--tag",
     .argument = "FILE...",
     .needs = "at least one file",
     .kind = OptionKind::Command,
     .runs = kTagRun,
     .repeatable = true,
     .help = "print each file's tag as one JSON line and exit",
     .manual = "Print each file's tag as one JSON line with the fields path, result, title, "
               "artist, album, comment, genre, cover_size and cover_sha256, and exit.\n"
               "The path is the file as given: a byte that is not part of UTF-8 is written "
               "`\\udcHH`, *HH* its value (as Python's surrogateescape reads it back).\n"
               "Control characters, DEL and U+0080 to U+009F are written as `\\u` escapes in "
               "every field.\n"
               "Every argument after `--tag` that does not begin with `--` is a file."},
    {.id = OptionId::Scan,
     .name = "--scan",
     .argument = "DIR",
     .needs = "a folder",
     .kind = OptionKind::Command,
     .runs = kScanRun,
     .help = "print the track list built from DIR and exit, one path a line; control characters "
             "in names are escaped (`\\n`, `\\t`, `\\r`, `\\xHH`, `\\u00HH`, and `\\\\` for a "
             "backslash), a name that is not UTF-8 is shown as the code page reads it, and what "
             "had to be left out (folders that cannot be read included) is counted on standard "
             "error",
     .manual = "Print the track list the cover demos would build from the host folder *DIR* "
               "(files ending in .mp3, .wma, .ogg, .flac or .wav, sub-folders included), one "
               "path a line, and exit.\n"
               "Control characters in names are written `\\n`, `\\t`, `\\r`, `\\xHH` or "
               "`\\u00HH`, and a backslash as `\\\\`, so that every line stands for exactly one "
               "file.\n"
               "A name that is not UTF-8 (written by a system in its own code page) is listed "
               "as the code page of `--codepage` reads it, or as ISO-8859-1 where its bytes are "
               "not valid there; the cover demos open it by its bytes.\n"
               "What the track list leaves out (paths too long, names that hold a backslash, "
               "folders that cannot be read) is counted on standard error."},
    {.id = OptionId::List,
     .name = "--list",
     .kind = OptionKind::Command,
     .runs = kListRun,
     .help = "list the demos and exit",
     .manual = "List the 33 demos, one line each, and exit.\n"
               "Demos not built yet are marked `(not available yet)`."},
    {.id = OptionId::Verbose,
     .name = "--verbose",
     .runs = kListRun,
     .help = "with `--list`: under each demo, the GL features it exercises",
     .manual = "With `--list`: under each demo, the GL features its frames exercise, as "
               "validation names them when the demo fails."},
    {.id = OptionId::Gallery,
     .name = "--gallery",
     .argument = "FILE.png",
     .needs = "a file ending in .png",
     .kind = OptionKind::Command,
     .runs = kGalleryRun,
     .help = "render a telling frame of every built demo (or each `--demo`) off screen with the "
             "virtual clock into one labelled contact sheet; exit",
     .manual = "Render a telling frame of every built demo (or of each `--demo`), each in a "
               "fresh run off screen with the virtual clock, into one contact sheet labelled "
               "with the demos' numbers and descriptions, and exit.\n"
               "The sheet is the same, byte for byte, every time."},
    {.id = OptionId::Validate,
     .name = "--validate",
     .kind = OptionKind::Command,
     .runs = kValidateRun,
     .help = "compare chosen frames of every built demo (or each `--demo`) with the reference "
             "frames, in the window when there is one (to check its driver); one line a demo "
             "and a summary; exit status 1 on a failure",
     .manual =
         "Render chosen frames of every built demo (or of each `--demo`), each in a fresh run "
         "with the virtual clock, and compare them with the reference frames made on Mesa's "
         "software rasteriser.\n"
         "Rounding differences between drivers pass; a wrong transform, texture, blend, light or "
         "fog does not.\n"
         "One line a demo (*DemoNN* ok, *DemoNN* FAIL frame *F*: *P*% of pixels off, max *M*, "
         "or *DemoNN* no reference) and a summary on standard output; exit status 1 on a "
         "failure.\n"
         "A reference that cannot be read fails its demo, naming the file and why; references "
         "are decoded within the same limits as the pictures the demos show (see `FILES`).\n"
         "With a display the frames are drawn in the window, so that the driver behind it is "
         "checked; `--headless` keeps them off screen."},
    {.id = OptionId::References,
     .name = "--references",
     .argument = "DIR",
     .needs = "a folder",
     .runs = kValidateRun,
     .help = "with `--validate`: the reference frames to compare with (default: the folder "
             "`references` among the program's data, as for `star.bmp`)",
     .manual = "With `--validate`: the reference frames to compare with, instead of the "
               "*references* folder of the program's data (see `FILES`)."},
    {.id = OptionId::Results,
     .name = "--results",
     .argument = "DIR",
     .needs = "a folder",
     .runs = kValidateRun,
     .help = "with `--validate`: write each failing frame as drawn, its reference and their "
             "difference, thumbnails of every compared frame, `results.xml` (JUnit) and "
             "`index.html` into DIR",
     .manual = "With `--validate`: write into *DIR* (made when missing), for each failing frame, "
               "`demoNN-FFFF-got.png` (the frame drawn), `demoNN-FFFF-ref.png` (its reference) "
               "and `demoNN-FFFF-diff.png` (the reference in grey, red where they differ beyond "
               "the tolerance, brighter the more, dark blue where they differ within it); for "
               "every compared frame a thumbnail `demoNN-FFFF-thumb.png`.\n"
               "`results.xml` holds a JUnit test case per demo, with the renderer, GL version "
               "and EGL configuration as properties; a new failure or an unexpected pass is a "
               "failure, an expected failure is skipped.\n"
               "`index.html` is one page, without scripts or anything from the network, with "
               "the driver at the top and a row per demo: its state, the features it "
               "exercises, its pictures and its frame times."},
    {.id = OptionId::ResultsFailures,
     .name = "--results-failures",
     .argument = "N",
     .needs = "a number of failing frames, 0 to 100000",
     .runs = kValidateRun,
     .needsBeside = "--results",
     .help = "with `--results`: full pictures (drawn, reference, difference) for the first N "
             "failing frames only (default 100); the others keep their thumbnails",
     .manual = "With `--results`: write the full pictures of the first *N* failing frames only "
               "(default 100), so that a driver that fails everything does not fill the disk; "
               "the other failing frames keep their thumbnails, and the page says their full "
               "pictures were left out."},
    {.id = OptionId::Expect,
     .name = "--expect",
     .argument = "FILE",
     .needs = "a file of expected failures",
     .runs = kValidateRun,
     .repeatable = true,
     .help = "with `--validate`: the failures known for this driver, lines `DemoNN,Fail`, "
             "`DemoNN,Crash`, `DemoNN,Timeout` or `DemoNN@frameF,Fail` (or `DemoNN`, "
             "`DemoNN frame F`) with an optional `# reason`; repeatable, the lists add up; "
             "status 1 only on an unexpected result",
     .manual = "With `--validate`: the failures known for this driver (such as "
               "`data/expectations/softpipe.txt`), one a line, as driver CI keeps them: "
               "`DemoNN,Fail`, `DemoNN,Crash` or `DemoNN,Timeout` for the demo ending so, or "
               "`DemoNN@frameF,Fail` for that frame; the older `DemoNN` (any failure of the "
               "demo) and `DemoNN frame F` are read too. Each line may end in a `# reason`; "
               "empty lines and lines of a comment alone are skipped.\n"
               "Repeatable: the lists add up, so that one for all drivers, one for a driver and "
               "one for a device can be given together.\n"
               "A listed failure counts as expected and a listed demo that passes as an "
               "unexpected pass; demos the list names that the run does not check are not "
               "counted.\n"
               "A list that cannot be read, of more than 1 MB, or with a line of another form "
               "is refused before any demo runs (status 1).\n"
               "The summary gives the four counts (ok, new failures, expected failures, "
               "unexpected passes); the exit status is 1 on an unexpected result (a new "
               "failure, crash or timeout, or an unexpected pass), else 0."},
    {.id = OptionId::Flakes,
     .name = "--flakes",
     .argument = "FILE",
     .needs = "a file of regular expressions",
     .runs = kValidateRun,
     .repeatable = true,
     .help = "with `--validate`: demos known to be flaky here, regular expressions over their "
             "names (`Demo2[89]`) one a line; a listed demo that fails is a flake, not a failure",
     .manual = "With `--validate`: the demos known to fail now and then on this driver, as "
               "regular expressions matched against the whole name (`Demo28`, `Demo2[89]`), one "
               "a line, `#` starting a comment; repeatable.\n"
               "A listed demo that fails is reported as a flake and does not fail the run; "
               "entries that matched no failure are listed as stale, so the list can shrink."},
    {.id = OptionId::Skips,
     .name = "--skips",
     .argument = "FILE",
     .needs = "a file of regular expressions",
     .runs = kValidateRun,
     .repeatable = true,
     .help = "with `--validate`: demos not to run here, regular expressions over their names "
             "one a line; they are reported as skipped",
     .manual = "With `--validate`: the demos not to run on this driver, as regular expressions "
               "matched against the whole name, one a line, `#` starting a comment; "
               "repeatable. They are reported as skipped."},
    {.id = OptionId::FlakeRetries,
     .name = "--flake-retries",
     .argument = "N",
     .needs = "a number of retries, 0 to 10",
     .runs = kValidateRun,
     .help = "with `--validate`: run a demo with an unexpected result again up to N times "
             "(default 2); one that then passes is a flake",
     .manual = "With `--validate`: a demo whose result is an unexpected failure, crash or "
               "timeout is run again, up to *N* times (default 2); if a run then passes, the "
               "demo is reported as a flake (a new one, unless `--flakes` lists it) and does not "
               "fail the run."},
    {.id = OptionId::Fraction,
     .name = "--fraction",
     .argument = "N",
     .needs = "a number of shards, 1 to 33",
     .runs = kValidateRun,
     .help = "with `--validate`: only every Nth demo (of every built demo or the `--demo` "
             "list), so that N jobs share the work",
     .manual = "With `--validate`: only every *N*th demo of those chosen, starting with the "
               "`--fraction-start`th (default 1): *N* jobs, each with its own start, together "
               "check every demo once (a CI job's `CI_NODE_TOTAL` and `CI_NODE_INDEX`)."},
    {.id = OptionId::FractionStart,
     .name = "--fraction-start",
     .argument = "K",
     .needs = "a shard's number, from 1",
     .runs = kValidateRun,
     .needsBeside = "--fraction",
     .help = "with `--fraction N`: start with the Kth demo (1 to N, default 1)",
     .manual = "With `--fraction` *N*: this job's share starts with the *K*th demo (1 to "
               "*N*)."},
    {.id = OptionId::Jobs,
     .name = "--jobs",
     .argument = "N",
     .needs = "a number of runs at once, 1 to 1024",
     .runs = kFreshRuns,
     .help = "with `--validate`, `--gallery` or `--make-references`: render N demos at once, 1 "
             "to 1024 (default: one a processor core); the lines keep the demos' order",
     .manual = "With `--validate`, `--gallery` or `--make-references`: render *N* demos at once, "
               "1 to 1024, each in its own process (default: as many as the machine has processor "
               "cores); the lines still come in the demos' order."},
    {.id = OptionId::Timeout,
     .name = "--timeout",
     .argument = "SECONDS",
     .needs = "a number of seconds, 1 to 86400",
     .runs = kFreshRuns,
     .help = "with `--validate`, `--gallery` or `--make-references`: a demo's run that has not "
             "answered within SECONDS (default 120) is stopped and fails as a timeout; the "
             "other runs go on",
     .manual = "With `--validate`, `--gallery` or `--make-references`: each demo's run has "
               "*SECONDS* to answer (default 120, room for the slowest demo on a slow software "
               "rasteriser).\n"
               "A run that has not answered by then, hung in its driver or stopped, is killed "
               "and fails as a timeout naming the demo and the limit; the other runs go on."},
    {.id = OptionId::MakeReferences,
     .name = "--make-references",
     .argument = "DIR",
     .needs = "a folder",
     .kind = OptionKind::Command,
     .runs = kMakeReferencesRun,
     .help = "write the reference frames of every built demo (or each `--demo`) into DIR; "
             "`tools/make_references.sh` runs it",
     .manual = "Render the frames that validation checks, for every built demo (or each "
               "`--demo`), and write them into *DIR* as references, replacing those demos' "
               "earlier ones."},
    {.id = OptionId::ServeRuns,
     .name = "--serve-runs",
     .runs = kLauncherRun,
     .help = "a worker of --gallery, --validate and --make-references: renders the runs its "
             "standard input asks for (launcher/fresh_runs.h)",
     .hidden = true},
    {.id = OptionId::EglConfig,
     .name = "--egl-config",
     .argument = "R,G,B,A,D,S",
     .needs = "six sizes: red, green, blue, alpha, depth and stencil bits",
     .runs = kLauncherRun,
     .help = "a worker of --validate: draws with the EGL configuration of these sizes, as the "
             "references were drawn, when the driver has one (render/egl_context.h)",
     .hidden = true},
    {.id = OptionId::Help,
     .name = "--help",
     .kind = OptionKind::Answer,
     .help = "print the usage and exit",
     .manual = "Print the usage and exit."},
    {.id = OptionId::Version,
     .name = "--version",
     .kind = OptionKind::Answer,
     .help = "print the version and exit",
     .manual = "Print the version and exit."},
};

// Each name in a list such as notWith is an option of the table.
constexpr bool AreOptions(const char* names) {
    // Null, the default of both list fields, is taken as an empty list and passes. The test is
    // needed because a string_view cannot be built from a null pointer.
    std::string_view rest = names ? names : "";
    // Takes one name off the front each time round. For "--headless --demo" the space is at 10, so
    // the first name is the 10 characters before it and the rest starts at 11; the second round
    // finds no space and takes "--demo" whole.
    while (!rest.empty()) {
        std::size_t space = rest.find(' ');
        // Without a further space the count is npos, which substr cuts down to what is left, so
        // the last name needs no case of its own.
        std::string_view name = rest.substr(0, space);
        // Compares the characters, not the pointers. Two spaces in a row give an empty name, which
        // matches no record and so fails the list.
        if (std::ranges::none_of(kOptionTable,
                                 [&](const OptionRecord& o) { return name == o.name; }))
            return false;
        // The test for npos keeps the loop finite: npos + 1 wraps to 0, and substr(0) would give
        // the same rest again for ever. With a space found, space + 1 is at most the length, which
        // substr accepts.
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    // Reached for an empty list too, and after a single trailing space, which leaves nothing more
    // to check.
    return true;
}

// Runs at compile time in each source file that includes this header, and has to follow the table
// and AreOptions, both of which it evaluates. It does not look for duplicate names or ids.
static_assert(std::ranges::all_of(kOptionTable,
                                  [](const OptionRecord& o) {
                                      // Only one direction is required: needs without an argument
                                      // would pass. For --capture-frames the argument has its
                                      // needs, the null notWith passes as empty, and "--capture"
                                      // is found in the table.
                                      return (!o.argument || o.needs) && AreOptions(o.notWith) &&
                                             AreOptions(o.needsBeside);
                                  }),
              "an option with a value says what it needs, and names only options of the table");

// Finds a record by its exact name, hidden ones included, so a caller that writes for readers has
// to test hidden itself. The pointer refers into the table and stays valid for the whole run;
// nothing is to be freed.
inline const OptionRecord* FindOption(std::string_view name) {
    // By reference, so that the address returned is that of the table's record and not of a copy
    // that ends with the loop.
    for (const OptionRecord& option : kOptionTable)
        if (name == option.name)
            return &option;
    // An unknown name is an ordinary result: callers test for null, as Partners does before it
    // adds a record. Abbreviations do not match, so "--cap" finds nothing.
    return nullptr;
}

// The names in a list such as notWith.
inline std::vector<std::string_view> NameList(const char* names) {
    // The views point into the characters of names and copy nothing. The table's literals last for
    // the whole run; text from elsewhere must outlive the list.
    std::vector<std::string_view> list;
    std::string_view rest = names ? names : "";
    // Splits as AreOptions does, and the two must agree: that check vouches for the names this
    // loop hands out. A change of separator has to be made in both.
    while (!rest.empty()) {
        std::size_t space = rest.find(' ');
        // Adds an empty name for a doubled space; the compile-time check keeps such lists out of
        // the table, but not out of other callers' text.
        list.push_back(rest.substr(0, space));
        // Without the npos case the last name would be added again and again, as the wrapped
        // position 0 gives back the whole rest.
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    // Empty for null or an empty text. For the notWith of --interactive it holds "--headless" and
    // "--demo" in that order, which Partners turns into "It does not go with --headless or
    // --demo", with each name marked as code.
    return list;
}
