# Writes a manual page (roff) from a program's --help and --version output.
#   cmake -DPROGRAM=path -DNAME=name -DSUMMARY=text -DOUT=file -P FernlinkManPage.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE help_status)
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version RESULT_VARIABLE version_status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT help_status EQUAL 0 OR NOT version_status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${NAME} --help or --version failed (${help_status}, ${version_status})")
endif()

# Backslashes print as themselves; a line starting with a dot or quote is not a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
# Options keep their ASCII hyphens in every locale.
string(REPLACE "-" "\\-" help "${help}")
string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" name_roff "${NAME}")

file(WRITE "${OUT}"
".TH ${title} 1 \"\" \"${version}\" \"User Commands\"
.SH NAME
${name_roff} \\- ${SUMMARY}
.SH SYNOPSIS AND OPTIONS
.nf
${help}.fi
.SH VERSION
${version}
")
