// A style: everything a text is formatted with (see format_source.h).
#pragma once

#include "formatter/format_source.h"
#include "words/dictionary.h"
