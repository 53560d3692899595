#include "aspects/aspect_counts.h"

#include <gtest/gtest.h>
