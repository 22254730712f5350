# The date of this release from CHANGELOG.md, whose heading for it reads
# "## [<version>] - YYYY-MM-DD": MERVANO_RELEASE_DATE (empty when there is no such heading)
# and MERVANO_RELEASE_EPOCH, its midnight in seconds since 1970 (UTC), which dates the
# manual pages and the package's changelog.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_heading
     REGEX "^## \\[${PROJECT_VERSION}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(MERVANO_RELEASE_DATE "")
set(MERVANO_RELEASE_EPOCH 0)
if(release_heading)
  string(REGEX MATCH "[0-9-]+$" MERVANO_RELEASE_DATE "${release_heading}")
  string(REPLACE "-" ";" parts "${MERVANO_RELEASE_DATE}")
  list(GET parts 0 year)
  list(GET parts 1 month)
  list(GET parts 2 day)
  # Days from 1970-01-01 to the date (the civil-from-days inverse), so no date tool is needed.
  math(EXPR month_n "${month}")
  math(EXPR day_n "${day}")
  if(month_n LESS_EQUAL 2)
    math(EXPR y "${year} - 1")
    math(EXPR m "${month_n} + 9")
  else()
    set(y ${year})
    math(EXPR m "${month_n} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ${m} + 2) / 5 + ${day_n} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR MERVANO_RELEASE_EPOCH "${days} * 86400")
endif()
