// Decoding of XCUSUMHK's arguments, through the loaded module and an
// argument block built by the host: the type text (upper-cased in place by
// the host's service or its table), the error flag, the status and the
// outputs.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/call.h"
#include "host/module_loader.h"
#include "host/service_vector.h"
#include "tests/support/loaded_module.h"

namespace {

using namespace mobrelva_host;

constexpr int32_t failure = 120836;
constexpr unsigned char preset_bit_1 = 0x02;  // a status bit the routine must keep

enum class Upcase { service, table, no_host_record };

const char* upcase_name(Upcase u) {
    return u == Upcase::service ? "service" : u == Upcase::table ? "table" : "table (no host record)";
}

class ArgumentDecoding : public mobrelva::testing::LoadedModuleTest {
protected:

    void use(Upcase u) {
        services_.set_offer_upcase(u == Upcase::service);
        services_.set_host_record_present(u != Upcase::no_host_record);
        services_.reset();
    }

    // type, means 0 and 1, requirements 500 and 10, outputs preset to 123 and 456.
    CallResult call(const std::string& type, int32_t count, std::size_t slots = 7) {
        RawCall raw;
        raw.count = count;
        raw.options.status_flags = preset_bit_1;
        raw.arguments = {type, 0.0, 1.0, 500.0, 10.0, 123.0, 456.0};
        while (raw.arguments.size() < slots) raw.arguments.emplace_back(4.0);
        return call_xcusumhk_raw(module_, raw);
    }

};

struct TypeCase {
    std::string text;
    Upcase upcase;
    bool accepted;
    std::string after;  // the caller's text after the call
};

TEST_F(ArgumentDecoding, TypeTexts) {
    const std::vector<TypeCase> cases = {
        {"onesided", Upcase::service, true, "ONESIDED"},
        {"onesided", Upcase::table, true, "ONESIDED"},
        {"TwoSided", Upcase::no_host_record, true, "TWOSIDED"},
        {"t", Upcase::service, true, "T"},
        {"o", Upcase::table, true, "O"},
        {"O       ", Upcase::service, false, "O       "},
        {"o       ", Upcase::table, false, "O       "},
        {"", Upcase::service, false, ""},
        {"", Upcase::table, false, ""},
        {"on", Upcase::service, false, "ON"},
        {"one", Upcase::table, false, "ONE"},
        {"ones", Upcase::service, false, "ONES"},
        {"onesi", Upcase::table, false, "ONESI"},
        {"onesid", Upcase::service, false, "ONESID"},
        {"oneside", Upcase::no_host_record, false, "ONESIDE"},
        {"onesided ", Upcase::service, false, "ONESIDED "},
        {"twosideds", Upcase::table, false, "TWOSIDEDS"},
        {"onesidex", Upcase::service, false, "ONESIDEX"},
        {"x", Upcase::table, false, "X"},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE("type \"" + c.text + "\", upper-casing by " + upcase_name(c.upcase));
        use(c.upcase);
        const CallResult r = call(c.text, 7);
        ASSERT_TRUE(r.called);
        EXPECT_EQ(r.type_after, c.after);
        EXPECT_TRUE(r.text_guard_intact) << "bytes past the text were changed";
        if (!c.text.empty()) {
            EXPECT_EQ(services_.upcase_calls(), c.upcase == Upcase::service ? 1 : 0);
            EXPECT_EQ(services_.flags()[0], c.upcase == Upcase::service ? 1 : 0);
        }
        if (c.accepted) {
            EXPECT_EQ(r.status_flags, preset_bit_1);
            continue;
        }
        EXPECT_EQ(r.fault, FaultKind::none);
        EXPECT_EQ(r.status, failure);
        EXPECT_EQ(r.status_flags, preset_bit_1 | 0x01);
        EXPECT_TRUE(r.h_missing);
        EXPECT_TRUE(r.k_missing);
        EXPECT_TRUE(r.messages.empty());
    }
}

// The table path really reads the host's table, and the service path really
// calls the service: with 'x' mapped to 'O' in the table only, "x" is one
// kind of scheme by the table and no kind by the service.
TEST_F(ArgumentDecoding, EachUpperCasePathIsTheHosts) {
    services_.upcase_table()[static_cast<unsigned char>('x')] = 'O';

    use(Upcase::table);
    const CallResult by_table = call("x", 7);
    EXPECT_EQ(by_table.type_after, "O");
    EXPECT_EQ(by_table.status_flags, preset_bit_1);
    EXPECT_EQ(services_.upcase_calls(), 0);

    use(Upcase::service);
    const CallResult by_service = call("x", 7);
    EXPECT_EQ(by_service.type_after, "X");
    EXPECT_EQ(by_service.status, failure);
    EXPECT_EQ(by_service.status_flags, preset_bit_1 | 0x01);
    EXPECT_EQ(services_.upcase_calls(), 1);
}

TEST_F(ArgumentDecoding, CountOtherThan7Or8FailsBeforeAnythingElse) {
    for (int32_t count : {6, 9, 0, -1}) {
        SCOPED_TRACE("count " + std::to_string(count));
        use(Upcase::service);
        const CallResult r = call("onesided", count, 9);
        ASSERT_EQ(r.fault, FaultKind::none);
        EXPECT_EQ(r.status, failure);
        EXPECT_EQ(r.status_flags, preset_bit_1) << "no error flag for a wrong count";
        EXPECT_EQ(r.h, 123.0);
        EXPECT_EQ(r.k, 456.0);
        EXPECT_EQ(r.type_after, "onesided") << "returns before upper-casing";
        EXPECT_EQ(services_.upcase_calls(), 0);
    }
}

// The typed call refuses, without calling, what the function-table record
// does not allow.
TEST_F(ArgumentDecoding, HostChecksCountAndTypesAgainstTheRecord) {
    const Routine* routine = module_.find_routine("XCUSUMHK");
    ASSERT_NE(routine, nullptr);
    using K = ArgumentKind;
    const K c = K::character, n = K::numeric;
    struct Case {
        std::vector<K> kinds;
        const char* refused;  // part of the reason; null: allowed
    };
    const Case cases[] = {
        {{c, n, n, n, n, n, n}, nullptr},
        {{c, n, n, n, n, n, n, n}, nullptr},
        {{c, n, n, n, n, n, n, n, n}, "takes 7 to 8 arguments, not 9"},
        {{c, n, n, n, n, n}, "takes 7 to 8 arguments, not 6"},
        {{n, n, n, n, n, n, n}, "argument 1 of XCUSUMHK must be a text"},
        {{c, n, c, n, n, n, n}, "argument 3 of XCUSUMHK must be a number"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kinds.size());
        const HostStatus allowed = check_arguments(*routine, k.kinds);
        ASSERT_EQ(allowed.ok(), k.refused == nullptr);
        if (k.refused != nullptr) {
            EXPECT_NE(allowed.reason().find(k.refused), std::string::npos) << allowed.reason();
        }
    }
}

}  // namespace
