#pragma once
// Resource identifiers of pelican.dll.
#define IDD_HANDBASE_CONFIG 129
#define IDC_INCLUDE_FIELD_NAMES 1000
#define IDC_SEPARATOR 1001
