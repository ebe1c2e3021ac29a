// Test support: the built module loaded by the stand-in host, with the
// host's messages captured, in a test that saves and restores the thread's
// floating-point environment.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "host/module_loader.h"
#include "host/service_vector.h"
#include "tests/support/fp_environment.h"

namespace mobrelva::testing {

class LoadedModuleTest : public FpEnvironmentTest {
protected:
    void SetUp() override {
        FpEnvironmentTest::SetUp();
        services_.capture_messages(true);
        const mobrelva_host::HostStatus loaded = module_.load(MOBRELVA_MODULE_PATH);
        ASSERT_TRUE(loaded) << loaded.reason();
    }

    mobrelva_host::ServiceVector services_;
    mobrelva_host::Module module_{services_};
};

}  // namespace mobrelva::testing
