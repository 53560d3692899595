#include "aspects/aspect_analysis.h"

#include <gtest/gtest.h>
