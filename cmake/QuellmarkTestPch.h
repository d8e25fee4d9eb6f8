// Precompiled header of the test targets: the product header plus GoogleTest and
// GoogleMock, built once by the test harness library and reused by every test executable.
#pragma once

#include "QuellmarkPch.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>
