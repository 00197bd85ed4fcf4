#include "launcher/option_docs.h"

#include "launcher/option_table.h"

#include <string_view>
#include <vector>

namespace {

enum class Format { Text, Markdown, Roff };

// The table's markup in one format: `code` and *value* become bold and italic on the manual
// page and stay as they are in Markdown; plain text drops the marks.
std::string Render(std::string_view markup, Format format) {
    std::string out;
    bool code = false;
    bool value = false;
    for (char c : markup) {
        if (c == '`' || (c == '*' && !code)) {
            bool& on = c == '`' ? code : value;
            on = !on;
            if (format == Format::Markdown)
                out += c;
            else if (format == Format::Roff)
                out += !on ? "\\fR" : c == '`' ? "\\fB" : "\\fI";
            continue;
        }
        if (format == Format::Roff && c == '\\')
            out += "\\e";
        // An option's hyphens must stay hyphens, to be typed as read.
        else if (format == Format::Roff && c == '-' && code)
            out += "\\-";
        else if (format == Format::Markdown && c == '|')
            out += "\\|";
        else if (format == Format::Text && c == '\n')
            out += ' ';
        else
            out += c;
    }
    if (format != Format::Roff)
        return out;
    // A line that begins with a period or an apostrophe would be read as a request.
    std::string lines;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        end = end == std::string::npos ? out.size() : end + 1;
        if (out[start] == '.' || out[start] == '\'')
            lines += "\\&";
        lines.append(out, start, end - start);
        start = end;
    }
    return lines;
}

// "`a`", "`a` and `b`", "`a`, `b` and `c`", in markup.
std::string Enumerate(const std::vector<const OptionRecord*>& options, const char* last) {
    std::string list;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (i > 0)
            list += i + 1 == options.size() ? std::string(" ") + last + " " : ", ";
        list += std::string("`") + options[i]->name + "`";
    }
    return list;
}

template <class Keep> std::vector<const OptionRecord*> OptionsWhere(Keep keep) {
    std::vector<const OptionRecord*> chosen;
    for (const OptionRecord& option : kOptionTable)
        if (!option.hidden && keep(option))
            chosen.push_back(&option);
    return chosen;
}

// In markup. The manual page names each command's options in its entry; the others point there.
std::string Rules(bool inManual) {
    auto repeatable = OptionsWhere([](const OptionRecord& o) { return o.repeatable; });
    auto commands =
        OptionsWhere([](const OptionRecord& o) { return o.kind == OptionKind::Command; });
    auto answers = OptionsWhere([](const OptionRecord& o) { return o.kind == OptionKind::Answer; });
    return "Each option is given once, except " + Enumerate(repeatable, "and") +
           ", whose values add up; an option without a value may be repeated, to no further "
           "effect.\n" +
           Enumerate(commands, "and") +
           " are commands, run in place of the launcher one at a time, each with only the "
           "options " +
           (inManual ? "its entry names" : "the manual page names for it") + ".\n" +
           Enumerate(answers, "and") + " answer at once; what follows them is not looked at.\n";
}

std::string Usage(const OptionRecord& option) {
    std::string usage = option.name;
    if (option.argument)
        usage += std::string(" ") + option.argument;
    return usage;
}

// Words of `text` after `indent` spaces, broken before column `width`; every line but the first
// starts with the indent (the first is wherever the caller left off).
void AppendWrapped(std::string& out, std::string_view text, std::size_t column, std::size_t indent,
                   std::size_t width) {
    bool first = true;
    while (!text.empty()) {
        std::size_t space = text.find(' ');
        std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (word.empty())
            continue;
        if (!first && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    out += '\n';
}

// The sentence the manual page adds about what an option goes with, in markup; empty for none.
std::string Partners(const OptionRecord& option) {
    if (option.kind == OptionKind::Command) {
        auto with = OptionsWhere([&](const OptionRecord& o) {
            return o.kind == OptionKind::Setting && (o.runs & option.runs);
        });
        if (with.empty())
            return "It goes with no other option.\n";
        return "It goes with " + Enumerate(with, "and") + " only.\n";
    }
    if (!option.notWith)
        return "";
    std::vector<const OptionRecord*> against;
    for (std::string_view name : NameList(option.notWith))
        if (const OptionRecord* other = FindOption(name))
            against.push_back(other);
    return "It does not go with " + Enumerate(against, "or") + ".\n";
}

} // namespace

std::string OptionsHelp() {
    constexpr std::size_t kIndent = 24, kWidth = 79;
    std::string out;
    for (const OptionRecord& option : kOptionTable) {
        if (option.hidden)
            continue;
        std::string usage = "  " + Usage(option);
        out += usage;
        std::size_t column = usage.size();
        if (column + 1 > kIndent) {
            out += '\n';
            column = 0;
        }
        out.append(kIndent - column, ' ');
        AppendWrapped(out, Render(option.help, Format::Text), kIndent, kIndent, kWidth);
    }
    out += '\n';
    AppendWrapped(out, Render(Rules(false), Format::Text), 0, 0, kWidth);
    return out;
}

std::string OptionsReadme() {
    std::string out = "| option | effect |\n|---|---|\n";
    for (const OptionRecord& option : kOptionTable)
        if (!option.hidden)
            out += "| `" + Usage(option) + "` | " + Render(option.help, Format::Markdown) + " |\n";
    out += '\n';
    // A sentence a line: one paragraph as Markdown shows it.
    out += Render(Rules(false), Format::Markdown);
    return out;
}

std::string OptionsManual() {
    std::string out = Render(Rules(true), Format::Roff);
    for (const OptionRecord& option : kOptionTable) {
        if (option.hidden)
            continue;
        out += ".TP\n";
        std::string name = Render(std::string("`") + option.name + "`", Format::Roff);
        name = name.substr(3, name.size() - 6); // without the font changes around it
        if (option.argument)
            out += ".BI " + name + " \" " + option.argument + "\"\n";
        else
            out += ".B " + name + "\n";
        out += Render(std::string(option.manual) + "\n" + Partners(option), Format::Roff);
    }
    return out;
}
