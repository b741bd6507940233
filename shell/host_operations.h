/* The host's nine operations, the one list of them: each line gives the
 * operation's name, the bytes of its stdcall arguments, its ordinal in
 * FINALE.EXE and the name of its HostOrdinal. shell/host_interface.h makes
 * the enum of ordinals from it, cmake/HostOrdinals.cmake the module's import
 * .def and the emulated host's export .def, and the tests the ordinals they
 * expect. Include it with HOST_OPERATION defined; no include guard, since
 * every use expands it anew. */
HOST_OPERATION(HostLoadRecord, 20, 9, LOAD_RECORD)
HOST_OPERATION(HostSaveNewRecord, 20, 11, SAVE_NEW_RECORD)
HOST_OPERATION(HostDeleteRecord, 12, 12, DELETE_RECORD)
HOST_OPERATION(HostRunModalDialog, 24, 15, RUN_MODAL_DIALOG)
HOST_OPERATION(HostEndDialog, 8, 16, END_DIALOG)
HOST_OPERATION(HostSetDialogFocus, 12, 36, SET_DIALOG_FOCUS)
HOST_OPERATION(HostGetMeasureDuration, 12, 50, GET_MEASURE_DURATION)
HOST_OPERATION(HostGetDialogItemValue, 16, 57, GET_DIALOG_ITEM_VALUE)
HOST_OPERATION(HostSetDialogItemValue, 20, 58, SET_DIALOG_ITEM_VALUE)
