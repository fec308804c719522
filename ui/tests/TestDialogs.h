/*
 * Numbers the tests use for a form, its controls and a command.
 */
#pragma once
#define IDD_TEST_FORM 200
#define IDC_TEST_NAME 201
#define IDC_TEST_CHECK 202
#define IDC_TEST_COMBO 203
#define IDC_TEST_THROW 204
