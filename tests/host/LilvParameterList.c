/* Lists an LV2 plug-in's parameters the way an LV2 host discovers them: through lilv, from the
   bundle's data. Prints the plug-in name, then one "label" line per writable parameter. */
#include <lilv/lilv.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: lilv-parameter-list PLUGIN_URI\n");
        return 2;
    }

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);

    LilvNode* uri = lilv_new_uri(world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    if (plugin == NULL)
    {
        fprintf(stderr, "plug-in %s not found\n", argv[1]);
        return 1;
    }

    LilvNode* name = lilv_plugin_get_name(plugin);
    printf("name: %s\n", lilv_node_as_string(name));
    lilv_node_free(name);

    LilvNode* writable = lilv_new_uri(world, "http://lv2plug.in/ns/ext/patch#writable");
    LilvNode* label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* params = lilv_world_find_nodes(world, lilv_plugin_get_uri(plugin), writable, NULL);
    int count = 0;
    LILV_FOREACH(nodes, i, params)
    {
        const LilvNode* param = lilv_nodes_get(params, i);
        LilvNode* text = lilv_world_get(world, param, label, NULL);
        printf("param: %s\n", text ? lilv_node_as_string(text) : lilv_node_as_uri(param));
        lilv_node_free(text);
        ++count;
    }
    printf("count: %d\n", count);

    lilv_nodes_free(params);
    lilv_node_free(label);
    lilv_node_free(writable);
    lilv_node_free(uri);
    lilv_world_free(world);
    return 0;
}
