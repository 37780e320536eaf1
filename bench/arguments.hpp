// The command line of a benchmark program: "--help" (or "-h") prints the usage and exits 0; an unknown
// option, a missing or surplus argument or a number out of range prints the problem and the usage and
// exits 2, so that a mistyped option never becomes the name of a 33 MB output file. "--" ends the
// options: what follows is positional even when it starts with "-".
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class Arguments {
public:
    // usage: the program's usage lines, printed as they are.
    Arguments(int argc, char** argv, std::string_view usage) : usage_(usage) {
        bool options_end = false;
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (!options_end && arg == "--") {
                options_end = true;
                continue;
            }
            if (!options_end && (arg == "--help" || arg == "-h")) {
                std::fputs(usage_.c_str(), stdout);
                std::exit(0);
            }
            items_.push_back({std::string(arg), !options_end && arg.size() > 1 && arg[0] == '-'});
        }
    }

    // Takes the option NAME (a flag without a value) wherever it is; true when it was given.
    bool Flag(std::string_view name) {
        bool given = false;
        for (Item& item : items_) {
            if (item.option && !item.used && item.text == name) item.used = given = true;
        }
        return given;
    }

    // Takes the option NAME and the argument after it; the last one given counts.
    std::optional<std::string> Value(std::string_view name) {
        std::optional<std::string> value;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (!items_[i].option || items_[i].used || items_[i].text != name) continue;
            if (i + 1 >= items_.size() || items_[i + 1].used) Refuse(std::string(name) + " lacks its value");
            items_[i].used = items_[i + 1].used = true;
            value = items_[i + 1].text;
        }
        return value;
    }

    // The arguments that are no option, after every option has been taken; refuses any other option
    // and a count of them outside [least, most].
    std::vector<std::string> Positional(std::size_t least, std::size_t most) {
        std::vector<std::string> out;
        for (const Item& item : items_) {
            if (item.used) continue;
            if (item.option) Refuse("unknown option " + item.text);
            out.push_back(item.text);
        }
        if (out.size() < least) Refuse("too few arguments");
        if (out.size() > most) Refuse("too many arguments");
        return out;
    }

    // A whole number in [low, high] named what in the message.
    long long Number(const std::string& text, long long low, long long high, std::string_view what) const {
        long long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
            Refuse(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ": \"" + text + "\"");
        }
        return value;
    }

    [[noreturn]] void Refuse(const std::string& problem) const {
        std::fprintf(stderr, "%s\n%s", problem.c_str(), usage_.c_str());
        std::exit(2);
    }

private:
    struct Item {
        std::string text;
        bool option = false;
        bool used = false;
    };
    std::string usage_;
    std::vector<Item> items_;
};

}  // namespace bench
