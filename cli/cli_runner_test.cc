#include "cli/cli_runner.h"

#include <gtest/gtest.h>

TEST(CliRunner, Placeholder) { SUCCEED(); }
