// gen_cli_docs MAN_PAGE COMPLETION: writes mobrelva-host's man page (roff,
// man(7) macros) and its bash completion from the declarations that --help
// prints: each command's synopsis, description and options as the commands
// declare them on the command line (describe_command_line), and the exit
// codes of cli/bridge/exit_codes.h.  Run at build time, so the three cannot
// drift apart (ripgrep generates its man page from its flag definitions in
// the same way).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cli/app/command_line.h"
#include "cli/bridge/exit_codes.h"
#include "cli/app/help_text.h"
#include "cli/commands/command_table.h"

namespace {

using namespace mobrelva_cli;

// Text as roff reads it literally: a backslash as \e, a hyphen as \- (so
// that options print and search as typed), and a line that would start with
// a control character (. or ') guarded by \&.
std::string roff(const std::string& text) {
    std::string out;
    bool line_start = true;
    for (char c : text) {
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        line_start = c == '\n';
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    return out;
}

// ".TP", the option's names and value in bold and italics, its text.
std::string option_entry(const OptionDescription& option) {
    std::string names;
    for (const std::string& name : option.names) names += (names.empty() ? "" : ", ") + ("\\fB" + roff(name) + "\\fR");
    if (option.positional) names = "\\fI" + roff(option.names.front()) + "\\fR";
    if (!option.value.empty()) names += " \\fI" + roff(option.value) + "\\fR";
    return ".TP\n" + names + "\n" + roff(option.text) + "\n";
}

std::string man_page(const CommandLineDescription& line) {
    std::string page = ".TH MOBRELVA\\-HOST 1 \"\" \"mobrelva " MOBRELVA_VERSION "\" \"User Commands\"\n";
    page += ".SH NAME\nmobrelva\\-host \\- design CUSUM control schemes; a stand\\-in host for the module "
            "mobrelva.so\n";
    page += ".SH SYNOPSIS\n.B mobrelva\\-host\n[\\fIGLOBAL OPTIONS\\fR] \\fICOMMAND\\fR [\\fIOPTIONS\\fR] "
            "[\\fIARGUMENTS\\fR]\n";
    page += ".SH DESCRIPTION\n" + roff(line.about) + "\n";
    page += ".SH GLOBAL OPTIONS\nThey may come before or after the command.\n";
    for (const OptionDescription& option : line.global) page += option_entry(option);
    page += ".SH COMMANDS\n";
    for (const CommandDescription& command : line.commands) {
        page += ".SS " + roff(command.name) + "\n.nf\n" + roff(command.synopsis) + "\n.fi\n.PP\n" +
                roff(command.description) + "\n";
        for (const OptionDescription& option : command.options) page += option_entry(option);
    }
    page += ".SH EXIT STATUS\n";
    for (const ExitCodeMeaning& e : exit_code_meanings)
        page += ".TP\n.B " + std::to_string(e.code) + "\n" + roff(plain(e.meaning)) + "\n";
    page += ".PP\n" + roff(plain(exit_code_note)) + "\n";
    page += ".SH SEE ALSO\nThe documents in docs/ of the source: commands.md (every command with examples), "
            "json.md (the JSON outputs), method.md (how each number is computed), python.md (the Python "
            "package).\n";
    return page;
}

// The words of the lists, blank-separated, each once.
std::string words(const std::vector<std::string>& list, const std::vector<std::string>& more = {}) {
    std::vector<std::string> seen;
    std::string out;
    for (const std::vector<std::string>* l : {&list, &more})
        for (const std::string& word : *l) {
            if (std::find(seen.begin(), seen.end(), word) != seen.end()) continue;
            seen.push_back(word);
            out += (out.empty() ? "" : " ") + word;
        }
    return out;
}

// The long names of the options that take a value of the given kind:
// choices ("one|two|crosier"), a file, or anything else.
struct ValueOptions {
    std::vector<std::pair<std::string, std::string>> choices;  // option, its choices blank-separated
    std::vector<std::string> files, others;
    std::vector<std::string> all;  // every name
    bool file_argument = false;    // a positional that is a file
};

ValueOptions value_options(const std::vector<OptionDescription>& options) {
    ValueOptions v;
    for (const OptionDescription& option : options) {
        if (option.positional) {
            v.file_argument = v.file_argument || option.names.front() == "FILE";
            continue;
        }
        v.all.insert(v.all.end(), option.names.begin(), option.names.end());
        if (option.value.empty()) continue;
        const std::string& name = option.names.back();
        if (option.value == "FILE" || option.value == "PATH") {
            v.files.push_back(name);
        } else if (option.value.find('|') != std::string::npos) {
            std::string choices = option.value;
            for (char& c : choices)
                if (c == '|') c = ' ';
            v.choices.emplace_back(name, choices);
        } else {
            v.others.push_back(name);
        }
    }
    return v;
}

// The case arms for the word before the cursor being one of these options.
std::string value_cases(const ValueOptions& v, const std::string& indent) {
    std::string out;
    for (const auto& [name, choices] : v.choices)
        out += indent + name + ") COMPREPLY=($(compgen -W \"" + choices + "\" -- \"$cur\")); return ;;\n";
    for (const std::string& name : v.files) out += indent + name + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    if (!v.others.empty()) {
        std::string names;
        for (const std::string& name : v.others) names += (names.empty() ? "" : "|") + name;
        out += indent + names + ") COMPREPLY=(); return ;;\n";
    }
    return out;
}

std::string completion(const CommandLineDescription& line) {
    std::vector<std::string> command_names;
    for (const CommandDescription& command : line.commands) command_names.push_back(command.name);
    const ValueOptions global = value_options(line.global);
    std::string names;
    for (const std::string& name : command_names) names += (names.empty() ? "" : "|") + name;

    std::string out = "# bash completion for mobrelva-host, generated from its command line by tools/gen_cli_docs\n"
                      "_mobrelva_host() {\n"
                      "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i\n"
                      "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                      "        case ${COMP_WORDS[i]} in\n"
                      "            " + names + ") command=${COMP_WORDS[i]}; break ;;\n"
                      "        esac\n"
                      "    done\n"
                      "    case $prev in\n" +
                      value_cases(global, "        ") + "    esac\n    case $command in\n";
    for (const CommandDescription& command : line.commands) {
        const ValueOptions own = value_options(command.options);
        out += "        " + command.name + ")\n";
        const std::string cases = value_cases(own, "                ");
        if (!cases.empty()) out += "            case $prev in\n" + cases + "            esac\n";
        if (command.name == "help") {
            out += "            COMPREPLY=($(compgen -W \"" + words(command_names) + "\" -- \"$cur\")) ;;\n";
            continue;
        }
        if (own.file_argument) out += "            [[ $cur == -* ]] || { COMPREPLY=($(compgen -f -- \"$cur\")); return; }\n";
        out += "            COMPREPLY=($(compgen -W \"" + words(own.all, global.all) +
               "\" -- \"$cur\")) ;;\n";
    }
    out += "        *) COMPREPLY=($(compgen -W \"" + words(command_names, global.all) +
           "\" -- \"$cur\")) ;;\n    esac\n}\ncomplete -F _mobrelva_host mobrelva-host\n";
    return out;
}

bool write(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (out) return true;
    std::fprintf(stderr, "gen_cli_docs: cannot write %s\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_cli_docs MAN_PAGE COMPLETION\n");
        return 2;
    }
    const CommandLineDescription line = describe_command_line(make_commands());
    return write(argv[1], man_page(line)) && write(argv[2], completion(line)) ? 0 : 1;
}
