#pragma once
// String table of the plug-in: the conversion outcomes and the sheet's caption.
#define IDS_CONVERSION_DONE 1
#define IDS_CONVERSION_CANCELED 2
#define IDS_SOURCE_NOT_OPENED 3
#define IDS_DESTINATION_NOT_OPENED 4
#define IDS_TEMPORARY_NOT_OPENED 5
#define IDS_PREPROCESSING_FAILED 6
#define IDS_CONVERSION_FAILED 7
#define IDS_FATAL_ERROR 8
#define IDS_CONFIGURATION_CAPTION 9
#define IDS_UNSUPPORTED_SOURCE 10
