<?xml version="1.0" encoding="UTF-8"?>
<!-- The desktop detail panes: record XML (root "r", one or more "item" elements) as plain
     HTML 4 with tables and simple CSS, which the panes' text browser renders. Links are the
     program's own: "xl:<module>:<id>" opens a record, "xc:<command>" sends a command; the
     "img?id=..." sources are replaced by icons before the HTML is shown. Only the fields of
     the detail set show ("coldetail"; for child lines their sub-list set): the keys that tie
     records together are written for the web pages, not for reading. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" indent="no"/>

<xsl:template match="/">
<html>
<head>
<style type="text/css">
body { font-size: 9pt; margin: 4px; }
table.rec { margin-bottom: 8px; }
td.title { font-size: 11pt; font-weight: bold; padding-bottom: 4px; }
td.group { font-weight: bold; color: #1f4e79; border-bottom: 1px solid #9dc3e6; padding-top: 6px; }
td.cap { color: #7f7f7f; white-space: nowrap; padding-right: 8px; }
td.alert { color: #c00000; }
td.gray { color: #a0a0a0; }
td.nw { white-space: nowrap; }
table.lines td, table.lines th { white-space: nowrap; }
td.long { white-space: normal; }
th { color: #7f7f7f; font-weight: normal; text-align: left; background-color: #f2f2f2; }
</style>
</head>
<body>
<xsl:apply-templates select="r/item"/>
</body>
</html>
</xsl:template>

<!-- The fields in tables of labels and values; a child list is a table of its own between
     them, so that however wide its lines are they never push the values away from their
     labels (a cell spanning both columns would widen the labels' column). -->
<xsl:template match="item">
<xsl:variable name="shown" select="col[@coldetail = '1']"/>
<table class="rec" width="100%" cellspacing="0" cellpadding="2">
<tr>
<td class="title" colspan="2">
<xsl:if test="@itemtype != ''"><xsl:value-of select="@itemtype"/><xsl:text>：</xsl:text></xsl:if>
<xsl:value-of select="@name"/>
<xsl:if test="col[@rw = '1']"><xsl:text> </xsl:text><a href="xc:modify"><img src="img?id=modify" width="16" height="16"/></a></xsl:if>
</td>
</tr>
<xsl:if test="@alert != ''">
<tr><td class="alert" colspan="2"><img src="img?id=warn" width="16" height="16"/><xsl:text> </xsl:text><xsl:value-of select="@alert"/></td></tr>
</xsl:if>
<xsl:if test="@delalt != ''">
<tr><td class="alert" colspan="2"><img src="img?id=tip" width="16" height="16"/><xsl:text> </xsl:text><xsl:value-of select="@delalt"/></td></tr>
</xsl:if>
<xsl:call-template name="fields">
<xsl:with-param name="cols" select="$shown[@type != '6' and not(preceding-sibling::col[@coldetail = '1' and @type = '6'])]"/>
</xsl:call-template>
</table>
<xsl:for-each select="$shown[@type = '6']">
<xsl:variable name="before" select="count(preceding-sibling::col[@coldetail = '1' and @type = '6']) + 1"/>
<table class="rec" width="100%" cellspacing="0" cellpadding="2">
<xsl:call-template name="group"/>
<tr><td class="cap" colspan="2"><xsl:value-of select="@name"/></td></tr>
</table>
<xsl:call-template name="lines"/>
<xsl:variable name="after" select="$shown[@type != '6' and count(preceding-sibling::col[@coldetail = '1' and @type = '6']) = $before]"/>
<xsl:if test="$after">
<table class="rec" width="100%" cellspacing="0" cellpadding="2">
<xsl:call-template name="fields"><xsl:with-param name="cols" select="$after"/></xsl:call-template>
</table>
</xsl:if>
</xsl:for-each>
</xsl:template>

<!-- The heading of a field's group, before the first field of each run of one group. -->
<xsl:template name="group">
<xsl:variable name="group" select="@group"/>
<xsl:variable name="previous" select="preceding-sibling::col[@coldetail = '1'][1]"/>
<xsl:if test="not($previous) or $previous/@group != $group">
<tr><td class="group" colspan="2"><xsl:value-of select="$group"/>
<xsl:if test="@relcmdid"><xsl:text> </xsl:text><a href="xc:{@relcmdid}"><img src="img?id=relate" width="16" height="16"/></a></xsl:if>
</td></tr>
</xsl:if>
</xsl:template>

<!-- Label and value rows. -->
<xsl:template name="fields">
<xsl:param name="cols"/>
<xsl:for-each select="$cols">
<xsl:call-template name="group"/>
<tr><td class="cap" width="1%"><xsl:value-of select="@name"/></td><xsl:call-template name="value"/></tr>
</xsl:for-each>
</xsl:template>

<!-- One value cell: links to records as links, empty values in grey, a date, a time or a
     period on one line. In a child list every cell but a long text keeps to one line: a
     figure or an id broken up is misread, and a list too wide for the pane gives up its
     last columns there instead. -->
<xsl:template name="value">
<xsl:choose>
<xsl:when test="(@type = '5' or @type = '4') and @wildval != '0' and @mduid != '0'">
<td><a href="xl:{@mduid}:{@wildval}"><xsl:value-of select="@dispval"/></a>
<xsl:if test="@type = '4' and @xbsdate != ''"><xsl:text> </xsl:text><xsl:value-of select="@xbsdate"/></xsl:if></td>
</xsl:when>
<xsl:when test="@dispval = '' or @dispval = @gray">
<td class="gray"><xsl:value-of select="@gray"/></td>
</xsl:when>
<xsl:otherwise>
<td><xsl:choose>
<xsl:when test="@long = '1'"><xsl:attribute name="class">long</xsl:attribute></xsl:when>
<xsl:when test="@type = '3' or @type = '8' or @type = '9'"><xsl:attribute name="class">nw</xsl:attribute></xsl:when>
</xsl:choose><font color="{@color}"><xsl:value-of select="@dispval"/></font></td>
</xsl:otherwise>
</xsl:choose>
</xsl:template>

<!-- A child list: one row per line (not the blank template line), one column per field the
     line shows. -->
<xsl:template name="lines">
<xsl:variable name="rows" select="item[@pos != '0']"/>
<xsl:if test="$rows">
<table class="lines" width="100%" cellspacing="0" cellpadding="2" border="0">
<tr><xsl:for-each select="$rows[1]/col[@coldetail = '1']"><th><xsl:value-of select="@name"/></th></xsl:for-each></tr>
<xsl:for-each select="$rows">
<tr><xsl:for-each select="col[@coldetail = '1']"><xsl:call-template name="value"/></xsl:for-each></tr>
</xsl:for-each>
</table>
</xsl:if>
</xsl:template>

</xsl:stylesheet>
