# cmake -DSOURCE=<file> -DDESTINATION=<file> -P CopyIfPresent.cmake
# Copies SOURCE to DESTINATION when SOURCE exists and differs; does nothing when it is missing.
if(EXISTS "${SOURCE}")
  get_filename_component(folder "${DESTINATION}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SOURCE}" "${DESTINATION}" ONLY_IF_DIFFERENT)
endif()
