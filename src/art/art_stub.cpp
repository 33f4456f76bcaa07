// placeholder until the art lands
