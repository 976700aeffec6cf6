/*
 * Rewrites the three Turtle files JUCE writes into an LV2 bundle by exact text substitution.
 * adjustBundle reads each file, hands it to that file's adjust function and writes the result
 * back. Each adjust function goes through applyEdits, which demands that every searched text occur
 * exactly once and stops at the first that does not, leaving a one-line reason in error. dsp.ttl
 * additionally has each switch's parameter block rewritten on its own and is then checked for
 * leftover enumeration properties.
 */
#include "Lv2Description.h"

#include "gui/Links.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace lv2description
{
    namespace
    {
        struct Edit
        {
            // what names the edit in the error message; from must occur exactly once and is
            // replaced by to.
            std::string what, from, to;
        };

        bool readText (const std::string& path, std::string& text)
        {
            // Binary mode keeps line endings as they are on disk, so the "\n" sequences in the
            // edits match them.
            std::ifstream in (path, std::ios::binary);
            if (! in)
                return false;

            std::ostringstream content;
            content << in.rdbuf();
            text = content.str();
            return ! in.bad();
        }

        /** Each edit's text must occur exactly once in JUCE's. */
        bool applyEdits (std::string& text, const std::vector<Edit>& edits, const std::string& file, std::string& error)
        {
            for (const auto& edit : edits)
            {
                const auto at = text.find (edit.from);

                // The second search starts one character after the first match, so overlapping
                // repeats count too. Edits run in order: a later edit searches the text as earlier
                // ones left it.
                if (at == std::string::npos || text.find (edit.from, at + 1) != std::string::npos)
                {
                    error = "the " + edit.what + " in JUCE's " + file + " is not as expected";
                    return false;
                }

                text.replace (at, edit.from.size(), edit.to);
            }

            return true;
        }

        /** A switch as JUCE describes it: a float parameter with two scale points, marked with
            port properties. Port properties describe ports only; an LV2 parameter that is on or
            off says so with its range. Its values, limits and scale points stay as they are. */
        bool describeSwitch (std::string& text, const std::string& id, std::string& error)
        {
            // The block runs from the parameter's head to the first " .\n\n" after it. Editing
            // only that substring keeps the same lines in other parameters untouched, and makes
            // the exactly-once check hold per block.
            const auto head = "plug:" + id + "\n\ta lv2:Parameter ;\n";
            const auto start = text.find (head);
            const auto end = start == std::string::npos ? std::string::npos : text.find (" .\n\n", start);

            // A missing head makes end npos as well, so this one check covers both a missing head
            // and a block with no end.
            if (end == std::string::npos)
            {
                error = "the switch " + id + " is missing from JUCE's dsp.ttl";
                return false;
            }

            auto block = text.substr (start, end - start);

            // The range becomes atom:Bool, and the port-property line is cut together with the tab
            // before the semicolon that precedes it.
            if (! applyEdits (block,
                              { { "range of " + id, "\trdfs:range atom:Float ;\n", "\trdfs:range atom:Bool ;\n" },
                                { "port properties of " + id, "\t ;\n\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n", " ;\n" } },
                              "dsp.ttl", error))
                return false;

            // The block is written back in place, even though its length has changed; the next
            // switch is found by a fresh search.
            text.replace (start, end - start, block);
            return true;
        }

        bool adjustDsp (std::string& text, std::string& error)
        {
            // Both sides list the same three features, so only the predicate changes from required
            // to optional.
            const std::string requiredFeatures = "\t\turid:map ,\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n";

            if (! applyEdits (text,
                              { { "plug-in class", "\ta lv2:Plugin ;\n", "\ta lv2:Plugin , lv2:DelayPlugin , doap:Project ;\n" },
                                { "required features", "\tlv2:requiredFeature\n" + requiredFeatures,
                                  "\tlv2:optionalFeature\n" + requiredFeatures },
                                { "event input port", "\t\tlv2:symbol \"in\" ;\n\t\tlv2:name \"In\" ;\n",
                                  "\t\tlv2:symbol \"in\" ;\n\t\tlv2:name \"In\" ;\n\t\tlv2:portProperty lv2:connectionOptional ;\n" },
                                { "event output port", "\t\tlv2:symbol \"out\" ;\n\t\tlv2:name \"Out\" ;\n",
                                  "\t\tlv2:symbol \"out\" ;\n\t\tlv2:name \"Out\" ;\n\t\tlv2:portProperty lv2:connectionOptional ;\n" } },
                              "dsp.ttl", error))
                return false;

            // The switches are edited after the general edits, each in its own block.
            for (const auto* id : switchIds)
                if (! describeSwitch (text, id, error))
                    return false;

            // A discrete parameter that is not one of our switches would keep port properties.
            if (text.find ("lv2:portProperty lv2:enumeration") != std::string::npos)
            {
                error = "JUCE's dsp.ttl marks a parameter as discrete that is not one of the switches";
                return false;
            }

            return true;
        }

        bool adjustUi (std::string& text, std::string& error)
        {
            // ui:noUserResize is a feature, not an interface; options' interface is extension
            // data, not a feature.
            return applyEdits (text,
                               { { "editor's extension data", "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n",
                                   "\t\topts:interface ,\n\t\tui:resize ;\n" },
                                 { "editor's optional features", "\t\topts:interface ,\n\t\topts:options ;\n",
                                   "\t\topts:options ;\n" } },
                               "ui.ttl", error);
        }

        bool adjustManifest (std::string& text, std::string& error)
        {
            // JUCE's preset stores the program's number under a property of the plug-in's own.
            const std::string preset = "<" VANTOREL_LV2_URI ":preset1>\n\ta pset:Preset ;\n";
            // The property definition goes just before preset1, so it is inserted once, with
            // preset1 kept after it.
            const std::string program = "<" VANTOREL_LV2_URI ":Program>\n"
                                        "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
                                        "\trdfs:label \"Program\" ;\n"
                                        "\trdfs:comment \"The number of the plug-in's program that a preset selects.\" .\n\n";

            return applyEdits (text, { { "default preset", preset, program + preset } }, "manifest.ttl", error);
        }
    } // namespace

    bool writeText (const std::string& path, const std::string& text)
    {
        // trunc replaces the whole file.
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing before the check makes a failed final flush set failbit.
        out.close();
        return ! out.fail();
    }

    bool adjustBundle (const std::string& folder, std::string& error)
    {
        struct File
        {
            const char* name;
            bool (*adjust) (std::string&, std::string&);
        };

        // Files are handled in this order and each is written before the next is read. A failure
        // stops the loop, but files already handled stay rewritten.
        for (const auto& file : { File { "manifest.ttl", adjustManifest }, File { "dsp.ttl", adjustDsp }, File { "ui.ttl", adjustUi } })
        {
            const auto path = folder + "/" + file.name;
            std::string text;

            if (! readText (path, text))
            {
                error = "cannot read " + path;
                return false;
            }

            // A failed adjustment leaves that file unwritten, with error already set by the adjust
            // function.
            if (! file.adjust (text, error))
                return false;

            if (! writeText (path, text))
            {
                error = "cannot write " + path;
                return false;
            }
        }

        return true;
    }
} // namespace lv2description
