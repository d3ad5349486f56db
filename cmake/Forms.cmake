# oppsett_forms(<target> <form.ui>...): the target's Qt Designer forms,
# compiled by uic into ui_<form>.h in the current binary folder.
#
# AUTOUIC runs uic and moc in one pass of the target's autogen step, and moc
# decides what to rerun before uic has written the new headers: a header of
# the target that includes a changed form (a class that inherits its Ui class)
# is moc'ed again only by the next build, which then recompiles and relinks
# again. Here uic runs in a target of its own (<target>_forms) that the
# autogen step waits for: the headers are new before moc looks, and one build
# is complete.
function(oppsett_forms target)
    qt_wrap_ui(headers ${ARGN})
    # What AUTOUIC made in a build folder of before lies in the autogen
    # include folder, which comes first on the include path: it would hide
    # the headers made here.
    foreach(form IN LISTS ARGN)
        get_filename_component(name ${form} NAME_WE)
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include/ui_${name}.h)
    endforeach()
    add_custom_target(${target}_forms DEPENDS ${headers})
    set_target_properties(${target} PROPERTIES AUTOUIC OFF)
    set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${target}_forms)
    add_dependencies(${target} ${target}_forms)
    # The generated headers are part of the public headers: the classes inherit them.
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
