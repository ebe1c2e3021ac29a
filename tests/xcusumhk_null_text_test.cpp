// The routine called in-process with an argument block whose type text is a
// null pointer: the empty text, rejected like any other, nothing written
// through the pointer.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "binding/host_services.h"
#include "host/service_vector.h"
#include "routine/argument_block.h"
#include "routine/xcusumhk.h"
#include "tests/support/fp_environment.h"

namespace {

namespace ab = mobrelva::argument_block;

using NullText = mobrelva::testing::FpEnvironmentTest;

TEST_F(NullText, IsRejectedAsTheEmptyText) {
    for (bool service : {true, false}) {
        mobrelva_host::ServiceVector services;
        services.capture_messages(true);
        services.set_offer_upcase(service);
        mobrelva::set_service_vector(services.vector());

        ab::text_descriptor type{0, 8, nullptr};
        double values[9] = {0, 0, 0.0, 1.0, 500.0, 10.0, 1.0, 2.0, 4.0};
        alignas(8) unsigned char block[48 + 16 * 8] = {};
        const int32_t count = 7;
        std::memcpy(block + ab::offset_count, &count, sizeof count);
        void* p = &type;
        std::memcpy(block + ab::offset_slots, &p, sizeof p);
        for (int i = 2; i <= 8; ++i) {
            p = &values[i];
            std::memcpy(block + ab::offset_slots + ab::slot_size * (i - 1), &p, sizeof p);
        }

        EXPECT_EQ(mobrelva::xcusumhk_routine(block), mobrelva::xcusumhk_failure);
        EXPECT_EQ(block[ab::offset_status] & ab::error_flag, ab::error_flag);
        EXPECT_EQ(std::bit_cast<uint64_t>(values[6]), ab::missing_value_bits);
        EXPECT_EQ(std::bit_cast<uint64_t>(values[7]), ab::missing_value_bits);
        EXPECT_EQ(services.upcase_calls(), 0);
    }
}

}  // namespace
