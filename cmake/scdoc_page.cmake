# cmake -DSCDOC=... -DIN=page.scd -DOUT=page.N -P scdoc_page.cmake
# One manual page: scdoc into troff, with hyphenation off (man would otherwise break program
# and file names such as fm-keep) and no line break after a hyphen (--allow-no-password and
# fmkeep-maintenance.timer stay whole), then a gzip'd copy for installation.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${IN} OUTPUT_VARIABLE troff RESULT_VARIABLE rc
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "scdoc ${IN}: ${err}")
endif()
string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.nh\n.cflags 0 -\\\\[hy]\n" troff "${troff}")
file(WRITE ${OUT} "${troff}")
