# Include paths of the framework files that left framework/core (framework/core split into
# script, values, core, midi). Run: sed -i -f /work/notes/framework-moves.sed <files>
# Libraries: framework_script, framework_values, framework_core (root), framework_midi (on top;
# link it where MIDI structs, devices, SMF data or buffer functors are used).
s#framework/core/Clipboard\.h#framework/script/Clipboard.h#g
s#framework/core/PimAddress\.h#framework/values/PimAddress.h#g
s#framework/core/PimBufferFunctors\.h#framework/midi/PimBufferFunctors.h#g
s#framework/core/PimBufferManager\.h#framework/values/PimBufferManager.h#g
s#framework/core/PimBuffer\.h#framework/values/PimBuffer.h#g
s#framework/core/PimColor\.h#framework/script/PimColor.h#g
s#framework/core/PimDataSmf\.h#framework/midi/PimDataSmf.h#g
s#framework/core/PimDefinition\.h#framework/script/PimDefinition.h#g
s#framework/core/PimErrorOutput\.h#framework/script/PimErrorOutput.h#g
s#framework/core/PimExpression\.h#framework/values/PimExpression.h#g
s#framework/core/PimGeometry\.h#framework/script/PimGeometry.h#g
s#framework/core/PimMidiDevice\.h#framework/midi/PimMidiDevice.h#g
s#framework/core/PimMidiMessage\.h#framework/midi/PimMidiMessage.h#g
s#framework/core/PimMidiOut\.h#framework/values/PimMidiOut.h#g
s#framework/core/PimMidiStruct\.h#framework/midi/PimMidiStruct.h#g
s#framework/core/PimMidi\.h#framework/midi/PimMidi.h#g
s#framework/core/PimScan\.h#framework/script/PimScan.h#g
s#framework/core/PimScriptEncoding\.h#framework/script/PimScriptEncoding.h#g
s#framework/core/PimSmf\.h#framework/midi/PimSmf.h#g
s#framework/core/PimStruct\.h#framework/values/PimStruct.h#g
s#framework/core/PimTable\.h#framework/values/PimTable.h#g
s#framework/core/PimTagReader\.h#framework/script/PimTagReader.h#g
s#framework/core/PimTextOut\.h#framework/script/PimTextOut.h#g
s#framework/core/PimText\.h#framework/script/PimText.h#g
s#framework/core/PimValueDefinition\.h#framework/values/PimValueDefinition.h#g
s#framework/core/PimValueReference\.h#framework/values/PimValueReference.h#g
s#framework/core/PimValueType\.h#framework/values/PimValueType.h#g
s#framework/core/PimVerifyBuffers\.h#framework/midi/PimVerifyBuffers.h#g
s#framework/core/TextOutBox\.h#framework/script/TextOutBox.h#g
s#framework/core/TextOutputWindow\.h#framework/script/TextOutputWindow.h#g
s#framework/core/tests/MidiLoopback\.h#framework/midi/tests/MidiLoopback.h#g
s#framework/core/tests/ValueTreeFixture\.h#framework/values/tests/ValueTreeFixture.h#g
