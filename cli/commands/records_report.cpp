#include "cli/commands/records_report.h"

#include <iterator>
#include <string>

#include <fmt/format.h>

#include "cli/io/text_util.h"

namespace mobrelva_cli {

namespace {

// A text in double quotes, bytes outside printable ASCII (and the quote
// and the backslash) as \xHH.
std::string quoted(const std::string& text) { return fmt::format("\"{}\"", printable(text, "\"\\")); }

std::string argument_types(const mobrelva_host::FunctionRecordInfo& info) {
    std::string out;
    for (int i = 1; i <= info.max_args; ++i) {
        const unsigned code = info.type_of(i);
        if (!out.empty()) out += ' ';
        namespace layout = mobrelva_host::layout;
        out += code == layout::argument_type_character ? "C" : code == layout::argument_type_numeric ? "N" : "?";
    }
    return out;
}

// The version record's fields that --version shows.
constexpr std::size_t version_release_field = 0, version_build_field = 7, version_build_time_text_field = 16;

// The image information block and the count of its module list.
void image_block_text(const mobrelva_host::Module& module, std::back_insert_iterator<std::string> out) {
    const mobrelva_host::ImageInformation image = module.image_information();
    int modules = 0;
    for (const void* const* p = module.module_list(); p != nullptr && *p != nullptr; ++p) ++modules;
    fmt::format_to(out, "image information block ({} bytes)\n", mobrelva_host::layout::image_size);
    fmt::format_to(out, "  {:<14} {}\n", "marker", quoted(image.marker));
    fmt::format_to(out, "  {:<14} 0x{:08X}\n", "magic", image.magic);
    fmt::format_to(out, "  {:<14} {}\n", "value at 28", image.value_8);
    fmt::format_to(out, "  {:<14} {}\n", "release", quoted(image.release));
    fmt::format_to(out, "  {:<14} {}\n", "release id", quoted(image.release_id));
    fmt::format_to(out, "  {:<14} {}\n", "build date", quoted(image.build_date));
    fmt::format_to(out, "  {:<14} {} module{}\n", "module list", modules, modules == 1 ? "" : "s");
    fmt::format_to(out, "  {:<14} {}\n", "notice", image.has_notice ? quoted(image.notice) : "null");
    fmt::format_to(out, "  {:<14} {}\n", "tag", quoted(image.tag));
}

// The module record.
void module_record_text(const mobrelva_host::Module& module, std::back_insert_iterator<std::string> out) {
    const mobrelva_host::ModuleRecordInfo record = module.module_record_info();
    fmt::format_to(out, "module record ({} bytes)\n", mobrelva_host::layout::module_size);
    fmt::format_to(out, "  {:<14} {}\n", "value at 0", record.value_0);
    fmt::format_to(out, "  {:<14} 0x{:04X}\n", "value at 2", record.value_ffff);
    fmt::format_to(out, "  {:<14} {}\n", "value at 4", record.value_1024_a);
    fmt::format_to(out, "  {:<14} {}\n", "value at 8", record.value_1024_b);
    fmt::format_to(out, "  {:<14} {}\n", "name", quoted(record.name));
    fmt::format_to(out, "  {:<14} {}\n", "value at 20", record.zero);
    fmt::format_to(out, "  {:<14} {}\n", "callback", record.callback != nullptr ? "present" : "null");
    fmt::format_to(out, "  {:<14} {}\n", "value at 32", record.value_1);
    fmt::format_to(out, "  {:<14} {}\n", "value at 36", record.value_9683);
    fmt::format_to(out, "  {:<14} {}\n", "value at 40", record.value_64);
}

// The function table: each routine, its arguments and their types.
void function_table_text(const mobrelva_host::Module& module, std::back_insert_iterator<std::string> out) {
    fmt::format_to(out, "function table ({} routine{})\n", module.routines().size(),
                 module.routines().size() == 1 ? "" : "s");
    for (const mobrelva_host::Routine& routine : module.routines()) {
        const mobrelva_host::FunctionRecordInfo& info = routine.info;
        fmt::format_to(out, "  {}\n", quoted(info.name));
        fmt::format_to(out, "    {:<12} {} to {}\n", "arguments", info.min_args, info.max_args);
        fmt::format_to(out, "    {:<12} {}\n", "value at 28", info.value_73);
        fmt::format_to(out, "    {:<12} {}\n", "value at 32", info.value_1);
        fmt::format_to(out, "    {:<12} 0{:o} ({})\n", "types", info.arg_types, argument_types(info));
    }
}

// The version record qxvercn1 fills, field by field.
void version_record_text(const mobrelva_host::Module& module, std::back_insert_iterator<std::string> out) {
    const mobrelva_host::VersionInfo version = module.version_info();
    fmt::format_to(out, "version record ({} bytes, qxvercn1)\n", mobrelva_host::layout::version_size);
    for (std::size_t i = 0; i < mobrelva_host::layout::version_field_count; ++i) {
        if (i == mobrelva_host::layout::version_build_time_field) {
            fmt::format_to(out, "  field {:2}  {} (build time, seconds since 1970-01-01 00:00 UTC)\n", i,
                         version.build_time);
            continue;
        }
        const mobrelva_host::VersionField& field = version.fields[i];
        if (field.is_null)
            fmt::format_to(out, "  field {:2}  null\n", i);
        else
            fmt::format_to(out, "  field {:2}  {} ({})\n", i, quoted(field.text), field.text.size());
    }
}

}  // namespace

std::string records_text(const mobrelva_host::Module& module) {
    std::string text;
    auto out = std::back_inserter(text);
    image_block_text(module, out);
    module_record_text(module, out);
    function_table_text(module, out);
    version_record_text(module, out);
    return text;
}

std::string host_version_text() { return "mobrelva-host " MOBRELVA_VERSION "\n"; }

std::string module_version_text(const mobrelva_host::Module& module) {
    const mobrelva_host::VersionInfo version = module.version_info();
    auto field = [&](std::size_t i) { return version.fields[i].is_null ? std::string("?") : version.fields[i].text; };
    return fmt::format("module {}: release {}, build {} ({})\n", module.path(), field(version_release_field),
                       field(version_build_field), field(version_build_time_text_field));
}

}  // namespace mobrelva_cli
