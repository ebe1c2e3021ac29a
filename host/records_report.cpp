#include "host/records_report.h"

#include <cinttypes>
#include <string>

#include "host/text_util.h"

namespace mobrelva_host {

namespace {

// A text in double quotes, bytes outside printable ASCII (and the quote
// and the backslash) as \xHH.
std::string quoted(const std::string& text) { return "\"" + printable(text, "\"\\") + "\""; }

std::string argument_types(const FunctionRecordInfo& info) {
    std::string out;
    for (int i = 1; i <= info.max_args; ++i) {
        const unsigned code = info.type_of(i);
        if (!out.empty()) out += ' ';
        out += code == layout::argument_type_character ? "C" : code == layout::argument_type_numeric ? "N" : "?";
    }
    return out;
}

}  // namespace

void print_records(const Module& module, std::FILE* out) {
    const ImageInformation image = module.image_information();
    int modules = 0;
    for (const void* const* p = module.module_list(); p != nullptr && *p != nullptr; ++p) ++modules;
    std::fprintf(out, "image information block (%zu bytes)\n", layout::image_size);
    std::fprintf(out, "  %-14s %s\n", "marker", quoted(image.marker).c_str());
    std::fprintf(out, "  %-14s 0x%08" PRIX32 "\n", "magic", image.magic);
    std::fprintf(out, "  %-14s %" PRIu32 "\n", "value at 28", image.value_8);
    std::fprintf(out, "  %-14s %s\n", "release", quoted(image.release).c_str());
    std::fprintf(out, "  %-14s %s\n", "release id", quoted(image.release_id).c_str());
    std::fprintf(out, "  %-14s %s\n", "build date", quoted(image.build_date).c_str());
    std::fprintf(out, "  %-14s %d module%s\n", "module list", modules, modules == 1 ? "" : "s");
    std::fprintf(out, "  %-14s %s\n", "notice", image.has_notice ? quoted(image.notice).c_str() : "null");
    std::fprintf(out, "  %-14s %s\n", "tag", quoted(image.tag).c_str());

    const ModuleRecordInfo record = module.module_record_info();
    std::fprintf(out, "module record (%zu bytes)\n", layout::module_size);
    std::fprintf(out, "  %-14s %" PRIu16 "\n", "value at 0", record.value_0);
    std::fprintf(out, "  %-14s 0x%04" PRIX16 "\n", "value at 2", record.value_ffff);
    std::fprintf(out, "  %-14s %" PRIu32 "\n", "value at 4", record.value_1024_a);
    std::fprintf(out, "  %-14s %" PRIu32 "\n", "value at 8", record.value_1024_b);
    std::fprintf(out, "  %-14s %s\n", "name", quoted(record.name).c_str());
    std::fprintf(out, "  %-14s %" PRIu32 "\n", "value at 20", record.zero);
    std::fprintf(out, "  %-14s %s\n", "callback", record.callback != nullptr ? "present" : "null");
    std::fprintf(out, "  %-14s %" PRIu32 "\n", "value at 32", record.value_1);
    std::fprintf(out, "  %-14s %" PRIu32 "\n", "value at 36", record.value_9683);
    std::fprintf(out, "  %-14s %" PRIu64 "\n", "value at 40", record.value_64);

    std::fprintf(out, "function table (%zu routine%s)\n", module.routines().size(),
                 module.routines().size() == 1 ? "" : "s");
    for (const Routine& routine : module.routines()) {
        const FunctionRecordInfo& info = routine.info;
        std::fprintf(out, "  %s\n", quoted(info.name).c_str());
        std::fprintf(out, "    %-12s %" PRIu16 " to %" PRIu16 "\n", "arguments", info.min_args, info.max_args);
        std::fprintf(out, "    %-12s %" PRIu32 "\n", "value at 28", info.value_73);
        std::fprintf(out, "    %-12s %" PRIu32 "\n", "value at 32", info.value_1);
        std::fprintf(out, "    %-12s 0%" PRIo32 " (%s)\n", "types", info.arg_types, argument_types(info).c_str());
    }

    const VersionInfo version = module.version_info();
    std::fprintf(out, "version record (%zu bytes, qxvercn1)\n", layout::version_size);
    for (std::size_t i = 0; i < layout::version_field_count; ++i) {
        if (i == layout::version_build_time_field) {
            std::fprintf(out, "  field %2zu  %" PRId64 " (build time, seconds since 1970-01-01 00:00 UTC)\n", i,
                         version.build_time);
            continue;
        }
        const VersionField& field = version.fields[i];
        if (field.is_null)
            std::fprintf(out, "  field %2zu  null\n", i);
        else
            std::fprintf(out, "  field %2zu  %s (%zu)\n", i, quoted(field.text).c_str(), field.text.size());
    }
}

}  // namespace mobrelva_host
