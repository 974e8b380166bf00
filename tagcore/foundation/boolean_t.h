#pragma once

// The toolkit's two-valued result of loaders and predicates.
enum boolean_t { BOOLEAN_FALSE = 0, BOOLEAN_TRUE = 1 };
