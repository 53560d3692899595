#include "aspects/aspect_formats.h"

#include <gtest/gtest.h>
