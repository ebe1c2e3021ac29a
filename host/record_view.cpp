#include "host/record_view.h"

#include <cstring>

namespace mobrelva_host {

using namespace layout;

ImageInformation decode_image_information(const void* block) {
    ImageInformation info;
    info.marker = text_field(block, image_marker, image_marker_width);
    info.magic = read<uint32_t>(block, image_magic);
    info.value_8 = read<uint32_t>(block, image_value_8);
    info.release = text_field(block, image_release, image_release_width);
    info.release_id = text_field(block, image_release_id, image_release_id_width);
    info.build_date = text_field(block, image_build_date, image_build_date_width);
    info.module_list = read<const void*>(block, image_module_list);
    const char* notice = read<const char*>(block, image_notice);
    info.has_notice = notice != nullptr;
    if (notice != nullptr) info.notice = notice;
    info.tag = text_field(block, image_tag, image_tag_width);
    return info;
}

ModuleRecordInfo decode_module_record(const void* record) {
    ModuleRecordInfo info;
    info.value_0 = read<uint16_t>(record, module_value_0);
    info.value_ffff = read<uint16_t>(record, module_value_ffff);
    info.value_1024_a = read<uint32_t>(record, module_value_1024_a);
    info.value_1024_b = read<uint32_t>(record, module_value_1024_b);
    info.name.assign(static_cast<const char*>(record) + module_name, module_name_width);
    info.zero = read<uint32_t>(record, module_zero);
    info.callback = read<const void*>(record, module_callback);
    info.value_1 = read<uint32_t>(record, module_value_1);
    info.value_9683 = read<uint32_t>(record, module_value_9683);
    info.value_64 = read<uint64_t>(record, module_value_64);
    return info;
}

FunctionRecordInfo decode_function_record(const void* record) {
    FunctionRecordInfo info;
    info.name = text_field(record, function_name, function_name_width);
    info.min_args = read<uint16_t>(record, function_min_args);
    info.max_args = read<uint16_t>(record, function_max_args);
    info.value_73 = read<uint32_t>(record, function_value_73);
    info.value_1 = read<uint32_t>(record, function_value_1);
    info.arg_types = read<uint32_t>(record, function_arg_types);
    return info;
}

VersionInfo decode_version_record(const std::array<unsigned char, version_size>& bytes) {
    VersionInfo info;
    for (std::size_t i = 0; i < version_field_count; ++i) {
        if (i == version_build_time_field) {
            info.build_time = read<int64_t>(bytes.data(), 8 * i);
            continue;
        }
        const char* text = read<const char*>(bytes.data(), 8 * i);
        info.fields[i].is_null = text == nullptr;
        if (text != nullptr) info.fields[i].text = text;
    }
    return info;
}

HostStatus check_image_block(const void* block) {
    if (block == nullptr) return Refusal{"mcn_main returned no image-information block"};
    const char* marker = static_cast<const char*>(block) + image_marker;
    const std::size_t n = sizeof image_marker_text - 1;
    if (std::memcmp(marker, image_marker_text, n) != 0 || marker[n] != '\0')
        return Refusal{"the image-information block lacks the marker \"QRV_Image_Information=\""};
    if (read<uint32_t>(block, image_magic) != image_magic_value)
        return Refusal{"the image-information block has a wrong magic number"};
    return {};
}

}  // namespace mobrelva_host
