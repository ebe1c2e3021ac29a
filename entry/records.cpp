#include "entry/records.h"

#include "entry/build_stamp.h"

#ifndef MOBRELVA_BUILD_EPOCH
#error "MOBRELVA_BUILD_EPOCH (seconds since 1970-01-01 UTC) must be set by the build"
#endif

namespace mobrelva {

namespace {

using build_stamp::text;
constexpr build_stamp::civil_time built = build_stamp::from_epoch(MOBRELVA_BUILD_EPOCH);

constexpr const char release_number[] = "1.00";
constexpr const char release_prefix[] = "REL1.00-P";  // followed by the build date
constexpr const char family_code[] = "MB";

// "REL1.00-P22DEC26": the full release identifier, 16 characters.
constexpr auto release_id_text =
    text<16>{}.put(release_prefix).put_number(built.day, 2, '0')
        .put(build_stamp::month_names[built.month - 1]).put_number(built.year % 100, 2, '0').upper();
// "REL1.00-P22DEC2026": the long form, year in four digits, 18 characters.
constexpr auto release_long_text =
    text<18>{}.put(release_prefix).put_number(built.day, 2, '0')
        .put(build_stamp::month_names[built.month - 1]).put_number(built.year, 4, '0').upper();
// "Dec 22 2026": month, day right-aligned in two places, year.
constexpr auto build_date_text =
    text<11>{}.put(build_stamp::month_names[built.month - 1]).put_char(' ')
        .put_number(built.day, 2, ' ').put_char(' ').put_number(built.year, 4, '0');
// "Tue Dec 22 15:33:23 UTC 2026", 28 characters.
constexpr auto build_time_text =
    text<28>{}.put(build_stamp::weekday_names[built.weekday]).put_char(' ')
        .put(build_stamp::month_names[built.month - 1]).put_char(' ').put_number(built.day, 2, ' ')
        .put_char(' ').put_number(built.hour, 2, '0').put_char(':').put_number(built.minute, 2, '0')
        .put_char(':').put_number(built.second, 2, '0').put(" UTC ").put_number(built.year, 4, '0');
// Build token: the time stamp's low 32 bits in hexadecimal, 8 characters.
constexpr auto build_token_text = text<8>{}.put_hex(static_cast<uint64_t>(MOBRELVA_BUILD_EPOCH), 8);
// "MB-REL1.00-20261222", 19 characters.
constexpr auto build_id_text =
    text<19>{}.put(family_code).put("-REL").put(release_number).put_char('-')
        .put_number(built.year, 4, '0').put_number(built.month, 2, '0').put_number(built.day, 2, '0');

static_assert(release_id_text.n == 16 && release_long_text.n == 18 && build_date_text.n == 11);
static_assert(build_time_text.n == 28 && build_token_text.n == 8 && build_id_text.n == 19);

constexpr const char notice_text[] = "mobrelva CUSUM design module. Copyright (c) 2026 the mobrelva developers.";
constexpr const char build_path_text[] = "mobrelva/build";
constexpr const char family_copy_text[] = "MB";
constexpr const char build_tag_text[] = "V1R00";
constexpr const char empty_text[] = "";
constexpr const char hotfix_text[] = "QRV_VERSION_HOTFIX_NUMBER=                                       ";
constexpr const char description_text[] = "VERCON_IMAGE_DESCRIPTION=                                        ";
static_assert(sizeof(build_path_text) == 15 && sizeof(build_tag_text) == 6);
static_assert(sizeof(hotfix_text) == 66 && sizeof(description_text) == 66);

template <std::size_t N>
constexpr void copy_text(char (&field)[N], const char* s) {
    for (std::size_t i = 0; i < N && s[i] != '\0'; ++i) field[i] = s[i];
}

constexpr const void* module_list[2] = {&the_module_record, nullptr};

constexpr image_information_block make_image_block() {
    image_information_block b{};
    copy_text(b.marker, "QRV_Image_Information=");
    b.magic = 0xB0BDEBEDu;
    b.value_8 = 8;
    copy_text(b.release, release_number);
    copy_text(b.release_id, release_id_text.c.data());
    copy_text(b.build_date, build_date_text.c.data());
    b.module_list = module_list;
    b.notice = notice_text;
    copy_text(b.tag, "001");
    return b;
}

}  // namespace

constinit const module_record the_module_record = {
    0, 0xFFFF, 1024, 1024, {'m', 'o', 'b', 'r', 'e', 'l', 'v', 'a'}, 0,
    &register_callback, 1, 9683, 65000288960ull};

constinit const function_table_record xcusumhk_function = {
    "XCUSUMHK", 7, 8, 0x49, 1, 011111112};

constinit const image_information_block image_information = make_image_block();

constinit const version_record the_version_record = {
    release_long_text.c.data(), build_path_text, empty_text, MOBRELVA_BUILD_EPOCH,
    family_code, build_token_text.c.data(), family_copy_text, build_id_text.c.data(),
    empty_text, "version", "::", empty_text, hotfix_text, empty_text, description_text,
    build_tag_text, build_time_text.c.data(), {}};

}  // namespace mobrelva
