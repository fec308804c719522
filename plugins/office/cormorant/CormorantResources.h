#pragma once
// Resource identifiers of cormorant.dll.
#define IDD_WORD_CONFIG 129
#define IDC_OUTPUT_FORMAT 1001
